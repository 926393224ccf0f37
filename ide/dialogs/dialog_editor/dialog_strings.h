// The numbers of the dialog editor's and the printing's strings.
#pragma once

#define IDE_STR_SKELETON_QUESTION 521 // asked before a dialog function is added
#define IDE_STR_SKELETON_FIRST 522    // the lines of the dialog function skeleton, through 533
#define IDE_STR_SKELETON_LAST 533
#define IDE_STR_CANCEL 537             // in the engine's string table
#define IDE_STR_OK 538                 // in the engine's string table
#define IDE_BITMAP_DIALOG_PALETTE 110  // the item tools, one 16 x 15 cell each
#define IDE_BITMAP_DIALOG_COMMANDS 111 // the command bar, one 16 x 15 cell each
#define IDE_CURSOR_DIALOG_MOVE 108     // while an item is moved
#define IDE_CURSOR_DIALOG_ADD 109      // while a tool places a new item
#define IDE_STR_SAVE_CHANGES 539       // asked when the editor closes with changes
#define IDE_STR_CANNOT_PRINT 540
#define IDE_STR_CANNOT_START_PRINT 541
#define IDE_STR_PRINT_HEADER 542
#define IDE_STR_CANNOT_EDIT_DIALOG 543 // the block at the caret is too damaged to open
#define IDE_STR_NO_PRINTER 544         // why printing cannot start on a machine without a printer

#define IDE_STR_EDIT_PROPERTIES 520 // the item property dialog's title
#define IDE_STR_TEXTBOX_SINGLE 534
#define IDE_STR_TEXTBOX_MULTIPLE 535
#define IDE_STR_TEXTBOX_PASSWORD 536
#define IDE_STR_TEXTBOX_LOCKED 635
#define IDE_STR_PICTURE_FILE 603       // through 606: file or clipboard, without or with an error
#define IDE_STR_CHECKBOX_TWO_STATE 626 // through 628
#define IDE_STR_SORTED 629
#define IDE_STR_ALIGN_LEFT 630 // through 632: left, right, center
#define IDE_STR_SCROLLING 633

// The item property dialog's controls
#define IDC_PROP_LEFT 130
#define IDC_PROP_TOP 131
#define IDC_PROP_WIDTH 132
#define IDC_PROP_HEIGHT 133
#define IDC_PROP_ARRAY 134
#define IDC_PROP_CAPTION 135
#define IDC_PROP_QUOTED 136
#define IDC_PROP_FIELD 137
#define IDC_PROP_FUNCTION 138
#define IDC_PROP_GROUP 139
#define IDC_PROP_OPTIONS 140
#define IDC_PROP_CENTERED 141
#define IDC_PROP_COMMENT 142
#define IDC_PROP_NEXT 144
#define IDC_PROP_PREVIOUS 145

// The grid settings' controls
#define IDC_GRID_SHOW 160
#define IDC_GRID_SNAP 161
#define IDC_GRID_WIDTH 162
#define IDC_GRID_HEIGHT 163
