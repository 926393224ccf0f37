// The numbers of the dialog editor's and the printing's strings.
#pragma once

#define IDE_STR_SKELETON_QUESTION 521 // asked before a dialog function is added
#define IDE_STR_SKELETON_FIRST 522    // the lines of the dialog function skeleton, through 533
#define IDE_STR_SKELETON_LAST 533
#define IDE_STR_CANCEL 537
#define IDE_STR_OK 538
#define IDE_STR_CANNOT_PRINT 540
#define IDE_STR_CANNOT_START_PRINT 541
#define IDE_STR_PRINT_HEADER 542
