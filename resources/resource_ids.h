// The numbers of the library's resources and their controls, for the resource compiler and the code alike.
#pragma once

#define KVB_TYPELIB_RESOURCE 1000
#define KVB_LOGO_BITMAP 1

// The controls of the about box.
#define KVB_ABOUT_LOGO 100
#define KVB_ABOUT_PRODUCT 101
#define KVB_ABOUT_VERSION 102
#define KVB_ABOUT_LOCALIZATION 103
#define KVB_ABOUT_MAKER 104
#define KVB_ABOUT_RIGHTS 105
