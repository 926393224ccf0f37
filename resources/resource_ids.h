// The numbers of the library's resources and their controls, for the resource compiler and the code alike.
#pragma once

#define KVB_TYPELIB_RESOURCE 1000
