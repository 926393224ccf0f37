// The numbers of the development environment's resources and of the editor window's children, for the resource
// compiler and the code alike. The command strings share their numbers with the commands themselves (see the
// command list); everything else the environment loads is numbered here.
#pragma once

// Menus and accelerators
#define IDE_MENU_HOST 97             // the menu handed to hosts that show the commands in their own menus
#define IDE_ACCELERATORS 98          // the accelerator table handed to hosts
#define IDE_MENU_NEW_MODULE 99       // the toolbar's new-module popup
#define IDE_MENU_FRAME 101           // the menu bar of a top-level editor
#define IDE_MENU_CONTEXT 102         // the short context menu
#define IDE_MENU_CONTEXT_RUNNING 103 // the short context menu while the sheet's macro runs
#define IDE_MENU_CONTEXT_FULL 104    // the full context menu

// Dialog templates
#define IDE_DIALOG_DIALOG_EDITOR 110
#define IDE_DIALOG_ITEM_PROPERTIES 120
#define IDE_DIALOG_GRID_SETTINGS 121
#define IDE_DIALOG_REFERENCES 125
#define IDE_DIALOG_BROWSER 130
#define IDE_DIALOG_PROPERTIES 140
#define IDE_DIALOG_OPEN 150
#define IDE_DIALOG_PRINTING 300

// Pictures
#define IDE_ICON_TRAY 95         // shown in the notification area while a macro runs
#define IDE_CURSOR_MARGIN 96     // over the code pane's margin, where a press selects lines
#define IDE_BITMAP_TOOLBAR 100   // the toolbar's buttons, one cell of 16 x 15 each
#define IDE_ICON_APPLICATION 105 // the editor window's icon
#define IDE_CURSOR_SPLITTER 106  // over the bar between the debug panes and the code pane
#define IDE_BITMAP_FOLDER_UP 126 // the Open dialog's button for the folder above

// The editor window's children. Their ids are also the pane ids that the frame remembers for the focus.
#define IDE_CHILD_TOOLBAR 100
#define IDE_CHILD_PANE_TABS 101
#define IDE_CHILD_IMMEDIATE 102
#define IDE_CHILD_WATCH 103
#define IDE_CHILD_STACK 104
#define IDE_CHILD_LOADED 105
#define IDE_CHILD_CODE 106
#define IDE_CHILD_STATUSBAR 107
#define IDE_CHILD_SHEET_TABS 108
#define IDE_CHILD_OBJECT_LIST 109
#define IDE_CHILD_PROC_LIST 110

// Strings of the editor window
#define IDE_STR_ALL_FILES 551
#define IDE_STR_UI_FONT 552
#define IDE_STR_CODE_FONT 553
#define IDE_STR_READ_ONLY 559
#define IDE_STR_END_TO_EDIT 560
#define IDE_STR_CANT_OPEN_MODULE 564
#define IDE_STR_DESIGN 569
#define IDE_STR_NOT_TERMINATED 575
#define IDE_STR_RESOURCES_KEPT 576
#define IDE_STR_FIX_QUERY_UNLOAD 577
#define IDE_STR_NO_USES 580
#define IDE_STR_IMMEDIATE 582
#define IDE_STR_WATCH 583
#define IDE_STR_STACK 584
#define IDE_STR_LOADED 585
#define IDE_STR_OBJECT_LABEL 593
#define IDE_STR_GENERAL 594      // in the engine's string table
#define IDE_STR_PROC_LABEL 595   // in the engine's string table
#define IDE_STR_DECLARATIONS 596 // in the engine's string table
#define IDE_STR_MACRO 598        // in the engine's string table
#define IDE_STR_OBJECT 600       // in the engine's string table
#define IDE_STR_NO_EVENT_SOURCE 625
