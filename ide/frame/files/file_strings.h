// The numbers of the strings that the file commands show, for the resource compiler and the code alike.
#pragma once

#define IDE_STR_SAVE_QUESTION 558 // "Would you like to save the changes made in '<FILE>'?"
#define IDE_STR_CANNOT_OPEN 564   // "Can't open <macro>/module file."
#define IDE_STR_NO_MORE_SHEETS 565
#define IDE_STR_RUN_STATE 570   // the window title's state while a macro runs
#define IDE_STR_BREAK_STATE 571 // and while it is stopped
#define IDE_STR_NOT_SAVED 572
#define IDE_STR_ALREADY_OPEN 573
#define IDE_STR_LOADED_BUSY 574
#define IDE_STR_NOT_TEXT 588       // a file that holds NUL characters, which is not opened
#define IDE_STR_CLASS_WORD 601     // in the engine's string table
#define IDE_STR_MODULE_WORD 602    // in the engine's string table
#define IDE_STR_NEW_MACRO_ITEM 607 // the new-module popup's item for a macro
#define IDE_STR_OPEN_TITLE 634     // "&Open...", the remote Open dialog's title without "&" and "..."
// Why a file was not opened or saved: a line after "Can't open..." or "... was not saved.".
#define IDE_STR_NO_SUCH_FILE 640
#define IDE_STR_NO_FOLDER 641
#define IDE_STR_IS_FOLDER 642
#define IDE_STR_FILE_READ_ONLY 643
#define IDE_STR_CANNOT_CREATE 644
#define IDE_STR_CANNOT_WRITE 645
#define IDE_STR_CANNOT_REPLACE 646

// The controls of the remote Open dialog.
#define IDE_OPEN_FOLDER 200
#define IDE_OPEN_UP 201
#define IDE_OPEN_LIST 202
#define IDE_OPEN_NAME 203
