/* The editor window for hosts: open it, describe the application to it, and steer it by its messages.
 *
 * A host opens a top-level editor with JM_CreateOverlappedWindow, or creates a window of the class KVB_EDITOR_CLASS
 * itself, also as a child of its own window. The low 16 bits of the window's style are the editor's settings
 * (JM_STYLE_*). The host then talks to the window with the JMM_ messages and hears from it through an event object
 * (JMM_EVENTSPUT) or the C callbacks below.
 *
 * Texts. The window is a Unicode window: every text that goes in or out is zero-terminated UTF-16. A message that
 * answers a text takes the buffer's size in UTF-16 units in wParam and the buffer in lParam; a null buffer or a size
 * of 0 answers the text's length, otherwise at most size - 1 units and a zero are copied and the copied length is
 * answered. A null text argument counts as empty.
 *
 * Results. An action answers 0 when it succeeded and 1 when it failed or was refused, unless its description says
 * otherwise; a setter of a stored value answers 0. */
#ifndef KORVANE_EDITOR_H
#define KORVANE_EDITOR_H

#include "api.h"

/* ---- Opening an editor ---- */

/* The class of editor windows; it is registered for every module, so a host may create windows with its own
 * instance handle. */
#define KVB_EDITOR_CLASS L"KorvaneBasicEditor.9"

/* A new top-level editor with toolbar and status bar, hidden, at the given place; null on failure. */
KVB_API(HWND) JM_CreateOverlappedWindow(int x, int y, int width, int height);

/* Describes the calling thread's application to the editors it opens next: the name handed to their code units,
 * their window icons and the icon shown while a macro runs. The icons stay the host's. A call with a name must be
 * matched by one without (a null or empty name); between them, further named calls stack. */
KVB_API(void) JM_SetLibInfoA(LPCSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon);
KVB_API(void) JM_SetLibInfoW(LPCWSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon);
/* The same with the application object handed to the code units; the editor holds a reference to it. */
KVB_API(void) JM_SetLibInfoExA(LPCSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon, IUnknown* object);
KVB_API(void) JM_SetLibInfoExW(LPCWSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon, IUnknown* object);

/* Takes (nonzero) or gives back (0) one lock on the thread's language. */
KVB_API(void) KV_NlsLock(BOOL lock);
/* Sets the thread's language; 0 when it is locked, as it is while an editor window exists on the thread. */
KVB_API(BOOL) KV_NlsSetLangID(LANGID language);
/* Does nothing; a debugger front end links to it. */
KVB_API(void) KV_JM200_DebugLink(void);

/* ---- The editor's settings: the low 16 bits of the window style ---- */
enum {
    JM_STYLE_TOOLBAR = 0x0001,         /* the toolbar is shown */
    JM_STYLE_STATUSBAR = 0x0002,       /* the status bar is shown and takes the status messages */
    JM_STYLE_FILECOMMANDS = 0x0004,    /* New, Open, Save, Save All and Print, and files dropped on the code */
    JM_STYLE_EDITBUTTONS = 0x0008,     /* Undo, Redo, Cut, Copy and Paste on the toolbar */
    JM_STYLE_SPLIT = 0x0010,           /* the debug panes stay visible while no macro is loaded */
    JM_STYLE_SHEETTABS = 0x0020,       /* several sheets, with tabs to choose them */
    JM_STYLE_SAVEKEEPSFOLDER = 0x0080, /* the Save dialog leaves the current folder alone */
    JM_STYLE_TITLETEXT = 0x0100,       /* a child editor's window text is its title, not the sheet's text */
    JM_STYLE_OPENKEEPSFOLDER = 0x0200, /* the Open dialog leaves the current folder alone */
    JM_STYLE_DEBUGGER = 0x0400,        /* closing the top-level window ends the thread's message loop */
    JM_STYLE_READONLY = 0x0800,        /* read-only from the start */
    JM_STYLE_PROJECT = 0x1000,         /* sheets come from a project; room is kept on the left for its pane */
    JM_STYLE_HOSTFONT = 0x2000,        /* keep the font the host gives; the code font is not applied */
    JM_STYLE_LIMITEDKEYS = 0x4000,     /* fewer keys and smaller context menus */
    JM_STYLE_NOCODEUNIT = 0x8000,      /* no code unit of its own: the host attaches one with JMM_CODEUNITPUT */
    JM_STYLE_CHANGEABLE = 0x56BF       /* the bits that JMM_STYLEBITSPUT may change */
};

/* The style of JM_CreateOverlappedWindow: WS_OVERLAPPEDWINDOW with limited keys, status bar and toolbar. */
#define JM_OVERLAPPED_STYLE (WS_OVERLAPPEDWINDOW | JM_STYLE_LIMITEDKEYS | JM_STYLE_STATUSBAR | JM_STYLE_TOOLBAR)

/* ---- The messages a host sends to an editor window ---- */
enum {
    /* Design mode, recent files, module text and errors */
    JMM_DESIGNMODE = WM_USER + 240,
    JMM_DESIGNMODEPUT = WM_USER + 241,
    JMM_DESIGNMODEVISIBLE = WM_USER + 242,
    JMM_DESIGNMODEVISIBLEPUT = WM_USER + 243,
    JMM_RECENTCOUNT = WM_USER + 244,
    JMM_RECENTCOUNTPUT = WM_USER + 245,
    JMM_RECENTFILE1 = WM_USER + 246,
    JMM_RECENTFILE2 = WM_USER + 247,
    JMM_RECENTFILE3 = WM_USER + 248,
    JMM_RECENTFILE4 = WM_USER + 249,
    JMM_RECENTFILE5 = WM_USER + 250,
    JMM_RECENTFILE6 = WM_USER + 251,
    JMM_RECENTFILE7 = WM_USER + 252,
    JMM_RECENTFILE8 = WM_USER + 253,
    JMM_RECENTFILE9 = WM_USER + 254,
    JMM_ADDRECENTFILE = WM_USER + 255,
    JMM_ADDEXTENSION = WM_USER + 256,
    JMM_FILETEXT = WM_USER + 257,
    JMM_ERRORMACRONAME = WM_USER + 258,
    JMM_ERRORLINENUM = WM_USER + 259,
    JMM_ERROROFFSET = WM_USER + 260,
    JMM_ERRORDESC = WM_USER + 261,
    /* Texts and states of the frame and its code unit */
    JMM_PROPERTYNAME = WM_USER + 262,
    JMM_EXTENSIONNAME = WM_USER + 263,
    JMM_FILTERNAMES = WM_USER + 264,
    JMM_FILTERPATTERNS = WM_USER + 265,
    JMM_MACRONAME = WM_USER + 266,
    JMM_HIDDENCODE = WM_USER + 267,
    JMM_PAUSED = WM_USER + 268,
    JMM_PROPERTY = WM_USER + 269,
    JMM_RUNNING = WM_USER + 270,
    JMM_RUNFILE = WM_USER + 272,
    JMM_RUNTHIS = WM_USER + 273,
    JMM_MACROTEXTPUT = WM_USER + 274,
    JMM_PROPERTYNAMEPUT = WM_USER + 275,
    JMM_EXTENSIONNAMEPUT = WM_USER + 276,
    JMM_FILTERNAMESPUT = WM_USER + 277,
    JMM_FILTERPATTERNSPUT = WM_USER + 278,
    JMM_MACRONAMEPUT = WM_USER + 279,
    JMM_HIDDENCODEPUT = WM_USER + 280,
    JMM_PAUSEDPUT = WM_USER + 281,
    JMM_PROPERTYPUT = WM_USER + 282,
    JMM_RUNNINGPUT = WM_USER + 283,
    JMM_STYLEBITSPUT = WM_USER + 284,
    JMM_MACROFILE = WM_USER + 285,
    JMM_SYNTAXCHECK = WM_USER + 286,
    JMM_TITLE = WM_USER + 288,
    JMM_TITLEPUT = WM_USER + 289,
    JMM_COLOR = WM_USER + 290,
    JMM_COLORPUT = WM_USER + 291,
    JMM_EVENTMODE = WM_USER + 292,
    JMM_EVENTMODEPUT = WM_USER + 293,
    JMM_FIRE = WM_USER + 294,
    JMM_CREATEHANDLER = WM_USER + 295,
    JMM_READONLY = WM_USER + 296,
    JMM_READONLYPUT = WM_USER + 297,
    JMM_SELLENGTH = WM_USER + 298,
    JMM_SELLENGTHPUT = WM_USER + 299,
    JMM_SELSTART = WM_USER + 300,
    JMM_SELSTARTPUT = WM_USER + 301,
    JMM_SELTEXT = WM_USER + 302,
    JMM_SELTEXTPUT = WM_USER + 303,
    /* The host's callbacks (see JM_*Callback below) */
    JMM_ABOUTCALLBACK = WM_USER + 304,
    JMM_DEBUGPRINTCALLBACK = WM_USER + 305,
    JMM_DOEVENTSCALLBACK = WM_USER + 306,
    JMM_HELPCALLBACK = WM_USER + 307,
    JMM_NOTIFYCALLBACK = WM_USER + 308,
    JMM_CALLBACK = WM_USER + 309,
    JMM_STATUSCALLBACK = WM_USER + 310,
    JMM_SHEETCALLBACK = WM_USER + 311,
    JMM_FILECALLBACK = WM_USER + 312,
    JMM_READMACROCALLBACK = WM_USER + 313,
    JMM_WRITEMACROCALLBACK = WM_USER + 314,
    JMM_CAPTIONCALLBACK = WM_USER + 315,
    JMM_COMMANDCALLBACK = WM_USER + 316,
    JMM_PROPERTIESCALLBACK = WM_USER + 317,
    JMM_NEWINSTANCECALLBACK = WM_USER + 318,
    JMM_HEADERCALLBACK = WM_USER + 319,
    /* Commands, macros, sheets and the code unit */
    JMM_HOSTCOMMAND = WM_USER + 320,
    JMM_LOADMACRO = WM_USER + 321,
    JMM_UNLOADMACRO = WM_USER + 322,
    JMM_SHEETCOUNT = WM_USER + 323,
    /* The preset sheet serves the next request about a sheet; a text's length query (null buffer) leaves it for the
     * fetch that follows. */
    JMM_SHEETPRESET = WM_USER + 324,
    JMM_CURRENTSHEET = WM_USER + 325,
    JMM_CURRENTSHEETPUT = WM_USER + 326,
    JMM_SHEETINDEX = WM_USER + 327,
    JMM_REMOVEEXTENSIONS = WM_USER + 328,
    JMM_ISMACRO = WM_USER + 329,
    JMM_CREATEHANDLERS = WM_USER + 330,
    JMM_CLOSESHEET = WM_USER + 331,
    JMM_EDITEVENTCODE = WM_USER + 332,
    JMM_MACRO = WM_USER + 333,
    JMM_PROJECT = WM_USER + 334,
    JMM_ISMACROACTIVE = WM_USER + 335,
    JMM_CLOSE = WM_USER + 336,
    JMM_NOCODEUNIT = WM_USER + 337,
    JMM_SHOWERROR = WM_USER + 338,
    /* wParam is a host command code (JMM_COMMANDTEXTBYID: a command id), not a size: lParam must be a buffer of at
     * least 256 units, which gets at most 255 units of the command's status text (or tooltip) and a zero, and nothing
     * after them. A null lParam answers the text's length. */
    JMM_COMMANDTEXT = WM_USER + 339,
    JMM_COMMANDTIP = WM_USER + 340,
    JMM_COMMANDCHECKED = WM_USER + 341,
    JMM_TRACECALLBACK = WM_USER + 342,
    JMM_SPECIALPUT = WM_USER + 343,
    JMM_VERSION = WM_USER + 344,
    JMM_ERRORHELPCONTEXT = WM_USER + 345,
    JMM_ERRORHELPFILE = WM_USER + 346,
    JMM_ERRORNUMBER = WM_USER + 347,
    JMM_ERRORSOURCE = WM_USER + 348,
    JMM_NOOP1 = WM_USER + 349,
    JMM_NOOP2 = WM_USER + 350,
    JMM_NOOP3 = WM_USER + 351,
    /* Keywords, words, lists, breakpoints and layout */
    JMM_KEYWORDTEXT = WM_USER + 352,
    JMM_KEYWORDTEXTPUT = WM_USER + 353,
    JMM_MACROWORD = WM_USER + 354,
    JMM_MACROWORDPUT = WM_USER + 355,
    JMM_OBJECTMODULE = WM_USER + 356,
    JMM_OBJECTMODULEPUT = WM_USER + 357,
    JMM_LISTMODE = WM_USER + 358,
    JMM_LISTMODEPUT = WM_USER + 359,
    JMM_MACROCAPTION = WM_USER + 360,
    JMM_BREAKPOINTS = WM_USER + 361,
    JMM_BREAKPOINTSPUT = WM_USER + 362,
    JMM_CODEUNITMACRONAME = WM_USER + 363,
    JMM_BROWSETYPE = WM_USER + 364,
    JMM_BROWSETYPEPUT = WM_USER + 365,
    JMM_SPLITTER = WM_USER + 366,
    JMM_SPLITTERPUT = WM_USER + 367,
    JMM_PROJECTPANEWIDTH = WM_USER + 368,
    JMM_PROJECTPANEWIDTHPUT = WM_USER + 369,
    JMM_TOOLBARHEIGHT = WM_USER + 370,
    JMM_STATUSBARHEIGHT = WM_USER + 371,
    JMM_HIDDENLINES = WM_USER + 372,
    JMM_MODULEKIND = WM_USER + 373,
    JMM_MODULENAME = WM_USER + 374,
    JMM_MODULENAMEPUT = WM_USER + 375,
    /* Lines, tabs and text of the code pane */
    JMM_LINEINDEX = WM_USER + 376,
    JMM_LINEOFCHAR = WM_USER + 377,
    JMM_TABASSPACES = WM_USER + 378,
    JMM_TABASSPACESPUT = WM_USER + 379,
    JMM_TABWIDTH = WM_USER + 380,
    JMM_TABWIDTHPUT = WM_USER + 381,
    JMM_TEXT = WM_USER + 382,
    JMM_TEXTPUT = WM_USER + 383,
    /* Application, quitting, keys and menus */
    JMM_APPLICATIONPUT = WM_USER + 384,
    JMM_QUIT = WM_USER + 385,
    JMM_STATUSTEXTPUT = WM_USER + 400,
    JMM_TRANSLATEKEY = WM_USER + 401,
    JMM_KEYLEVELPUT = WM_USER + 402,
    JMM_OAVERSION = WM_USER + 403,
    JMM_COMMANDTEXTBYID = WM_USER + 404, /* as JMM_COMMANDTEXT: a buffer of 256 units */
    JMM_LOADMENU = WM_USER + 405,
    JMM_LOADACCELERATORS = WM_USER + 406,
    JMM_PREPARESUBMENU = WM_USER + 407,
    JMM_UPDATEMENU = WM_USER + 408,
    JMM_RUNCOMMAND = WM_USER + 409,
    JMM_MENUSDESC = WM_USER + 410,
    JMM_TOOLBARBITMAP = WM_USER + 411,
    JMM_CLICK = WM_USER + 412,
    /* Code unit, font and event object */
    JMM_CODEUNIT = WM_USER + 480,
    JMM_FONTPUT = WM_USER + 481,
    JMM_CODEUNITPUT = WM_USER + 482,
    JMM_SWAPCALLBACKS = WM_USER + 483,
    JMM_EVENTSPUT = WM_USER + 484,
    /* Work the frame posts to itself */
    JMM_UPDATE = WM_USER + 496,
    JMM_CLOSERETRY = WM_USER + 497,
    JMM_MESSAGEBOX = WM_USER + 500,
    JMM_PROPERTIESDIALOG = WM_USER + 502,
    JMM_CHANGED = WM_USER + 504,
    JMM_SPLITTERDRAG = WM_USER + 505,
    /* Icons, tray, selection look and other settings */
    JMM_TRAYICON = WM_USER + 512,
    JMM_TRAYICONPUT = WM_USER + 513,
    JMM_TRAYMODE = WM_USER + 514,
    JMM_TRAYMODEPUT = WM_USER + 515,
    JMM_BIGICON = WM_USER + 516,
    JMM_BIGICONPUT = WM_USER + 517,
    JMM_SMALLICON = WM_USER + 518,
    JMM_SMALLICONPUT = WM_USER + 519,
    JMM_INSTANCING = WM_USER + 520,
    JMM_INSTANCINGPUT = WM_USER + 521,
    JMM_OPENFOLDER = WM_USER + 522,
    JMM_OPENFOLDERPUT = WM_USER + 523,
    JMM_HIDESELECTION = WM_USER + 524,
    JMM_HIDESELECTIONPUT = WM_USER + 525,
    JMM_ERRORLIMIT = WM_USER + 526,
    JMM_ERRORLIMITPUT = WM_USER + 527,
    JMM_PRETTYLISTING = WM_USER + 528,
    JMM_PRETTYLISTINGPUT = WM_USER + 529,
    JMM_SPECIALCOUNTER = WM_USER + 530,
    JMM_HELPFILE = WM_USER + 532,
    JMM_HELPFILEPUT = WM_USER + 533,
    JMM_SYNCHRONIZED = WM_USER + 534,
    JMM_REMOTEPUT = WM_USER + 535,
    JMM_ACTION = WM_USER + 536,
    JMM_BUSY = WM_USER + 537,
    JMM_QUERYTEXTPUT = WM_USER + 538,
    JMM_QUERY = WM_USER + 539
};

/* The notification codes an editor tells its host (event 12, or the notify callback) besides the code unit's own. */
enum {
    JM_NOTIFY_CHILDMODALBEGIN = 6, /* a child editor opens a modal dialog or message box */
    JM_NOTIFY_CHILDMODALEND = 7,
    JM_NOTIFY_MODALBEGIN = 11, /* the same for a top-level editor */
    JM_NOTIFY_MODALEND = 12,
    JM_NOTIFY_CHANGED = 15,      /* text, title, current sheet or focus changed; also once after creation */
    JM_NOTIFY_FONTCHANGED = 16,  /* the user chose a new font */
    JM_NOTIFY_BRINGFORWARD = 17, /* the editor is about to show something and wants to be seen */
    JM_NOTIFY_HOSTCHANGED = 20,
    JM_NOTIFY_DECLARATIONS = 22 /* the names the editor knows were rebuilt */
};

/* wParam of JMM_CALLBACK: which of the further callbacks lParam sets. */
enum {
    JM_CALLBACK_HOSTWINDOW = 0,
    JM_CALLBACK_MODALOWNER = 1,
    JM_CALLBACK_DESIGNMODECHANGING = 2,
    JM_CALLBACK_MAPMACRONAME = 3,
    JM_CALLBACK_MAPTYPENAME = 4,
    JM_CALLBACK_TYPELIBHELP = 5,
    JM_CALLBACK_DEBUGGERTEXT = 6
};

/* ---- Host command codes: how a host names the editor's commands (JMM_HOSTCOMMAND, JMM_COMMANDTEXT, the command
 * hook) ---- */
enum {
    JM_CMD_NEW = 0,
    JM_CMD_OPEN = 1,
    JM_CMD_SAVE = 2,
    JM_CMD_SAVEAS = 3,
    JM_CMD_PRINT = 4,
    JM_CMD_PRINTSETUP = 5,
    JM_CMD_RUN = 6,
    JM_CMD_PAUSE = 7,
    JM_CMD_END = 8,
    JM_CMD_STEPINTO = 9,
    JM_CMD_STEPOVER = 10,
    JM_CMD_STEPTOCURSOR = 11,
    JM_CMD_TOGGLEBREAK = 12,
    JM_CMD_QUICKWATCH = 13,
    JM_CMD_ADDWATCH = 14,
    JM_CMD_BROWSE = 15,
    JM_CMD_SETNEXTSTATEMENT = 16,
    JM_CMD_SHOWNEXTSTATEMENT = 17,
    JM_CMD_EDITORHELP = 18,
    JM_CMD_LANGUAGEHELP = 19,
    JM_CMD_TOPICSEARCH = 20,
    JM_CMD_ABOUT = 21,
    JM_CMD_UNDO = 22,
    JM_CMD_CUT = 23,
    JM_CMD_COPY = 24,
    JM_CMD_PASTE = 25,
    JM_CMD_FIND = 26,
    JM_CMD_REPLACE = 27,
    JM_CMD_FINDAGAIN = 28,
    JM_CMD_FONT = 29,
    JM_CMD_DELETE = 30,
    JM_CMD_SELECTALL = 31,
    JM_CMD_USERDIALOG = 32,
    JM_CMD_CLOSE = 33,
    JM_CMD_SAVEALL = 34,
    JM_CMD_STEPOUT = 35,
    JM_CMD_OPENUSES = 36,
    JM_CMD_CLOSEALL = 37,
    JM_CMD_SHEET1 = 38, /* .. JM_CMD_SHEET1 + 8: make sheet 1 to 9 current */
    JM_CMD_NEWCODEMODULE = 47,
    JM_CMD_NEWOBJECTMODULE = 48,
    JM_CMD_NEWCLASSMODULE = 49,
    JM_CMD_PROPERTIES = 50,
    JM_CMD_INDENT = 51,
    JM_CMD_OUTDENT = 52,
    JM_CMD_CLEARALLBREAKS = 53,
    JM_CMD_MACROPANE = 54,
    JM_CMD_IMMEDIATEPANE = 55,
    JM_CMD_WATCHPANE = 56,
    JM_CMD_STACKPANE = 57,
    JM_CMD_LOADEDPANE = 58,
    JM_CMD_TOOLBAR = 59,
    JM_CMD_STATUSBAR = 60,
    JM_CMD_EDITBUTTONS = 61,
    JM_CMD_ALWAYSSPLIT = 62,
    JM_CMD_REDO = 63,
    JM_CMD_REFERENCES = 64,
    JM_CMD_TABASSPACES = 65,
    JM_CMD_TABWIDTH1 = 66, /* .. JM_CMD_TABWIDTH1 + 7: tab width 1 to 8 */
    JM_CMD_DESIGNMODE = 74,
    JM_CMD_COMPLETEWORD = 75,
    JM_CMD_PARAMETERINFO = 76,
    JM_CMD_RECENTFILE1 = 77, /* .. JM_CMD_RECENTFILE1 + 8: open recent file 1 to 9 */
    JM_CMD_HELPCONTENTS = 86,
    JM_CMD_HELPINDEX = 87,
    JM_CMD_HELP = 88,
    JM_CMD_EXIT = 89,
    JM_CMD_PROJECT = 90,
    JM_CMD_VIEWPROPERTIES = 91,
    JM_CMD_MORESHEETS = 92,
    JM_CMD_COUNT = 93,

    /* Actions outside the menus, offered to the command hook in the same way */
    JM_CMD_GOTOPROCEDURE = 0x7FF6,
    JM_CMD_INSERTUSES = 0x7FF7,
    JM_CMD_DATATIP = 0x7FF9,
    JM_CMD_ACTIVATE = 0x7FFB,
    JM_CMD_CONTEXTMENU = 0x7FFC,
    JM_CMD_SHOWERROR = 0x7FFD,
    JM_CMD_NEWMODULEMENU = 0x7FFE,
    JM_CMD_CONTEXTMENUATPOINT = 0x7FFF
};

/* ---- The host's callbacks ----
 * Used when the host has given no event object. Each is set with its JMM_ message and called on the editor's thread
 * with the editor's window first. A callback that answers BOOL answers nonzero when it did the work itself. A buffer
 * of JM_NAME_BUFFER units holds a zero-terminated text on entry and takes the answer in its place. */
#define JM_NAME_BUFFER 4096

typedef void(__stdcall* JM_AboutCallback)(HWND editor);                    /* JMM_ABOUTCALLBACK */
typedef void(__stdcall* JM_DebugPrintCallback)(HWND editor, LPCWSTR text); /* JMM_DEBUGPRINTCALLBACK */
typedef void(__stdcall* JM_DoEventsCallback)(HWND editor);                 /* JMM_DOEVENTSCALLBACK */
typedef BOOL(__stdcall* JM_HelpCallback)(HWND editor, LPCWSTR topic);      /* JMM_HELPCALLBACK */
/* The notification codes are the code unit's, and the editor's own: 6 and 7 (11 and 12 for a top-level editor)
 * around a modal dialog, 15 when text, title, sheet or focus changed, 17 before the editor comes forward. */
typedef int(__stdcall* JM_NotifyCallback)(HWND editor, int code);                      /* JMM_NOTIFYCALLBACK */
typedef HWND(__stdcall* JM_HostWindowCallback)(HWND editor);                           /* JM_CALLBACK_HOSTWINDOW */
typedef BOOL(__stdcall* JM_StatusCallback)(HWND editor, LPCWSTR text, BOOL important); /* JMM_STATUSCALLBACK */
/* Asked before a modified sheet closes (position > 0; *answer 0 goes on, 1 or -1 refuses; answer nonzero when
 * *answer is set), and told when the current sheet changed (minus its position, 0 when none). */
typedef BOOL(__stdcall* JM_SheetCallback)(HWND editor, int position, int* answer); /* JMM_SHEETCALLBACK */
typedef void(__stdcall* JM_CaptionCallback)(HWND editor, LPWSTR name);             /* JMM_CAPTIONCALLBACK */
typedef BOOL(__stdcall* JM_FileCallback)(HWND editor, BOOL open, LPWSTR fileName); /* JMM_FILECALLBACK */
/* Called first with a null buffer for the text's length, then with a buffer of that length plus one. A negative
 * answer means there is no such module. */
typedef int(__stdcall* JM_ReadMacroCallback)(HWND editor, LPCWSTR name, LPWSTR buffer);  /* JMM_READMACROCALLBACK */
typedef BOOL(__stdcall* JM_WriteMacroCallback)(HWND editor, LPCWSTR name, LPCWSTR text); /* JMM_WRITEMACROCALLBACK */
typedef BOOL(__stdcall* JM_CommandCallback)(HWND editor, int command);                   /* JMM_COMMANDCALLBACK */
/* Nonzero: the engine reads the module's properties itself. */
typedef BOOL(__stdcall* JM_PropertiesCallback)(HWND editor, LPCWSTR name,
                                               LPCWSTR properties); /* JMM_PROPERTIESCALLBACK */
/* A new object for a host module, with one reference for the editor; null when there is none. */
typedef IDispatch*(__stdcall* JM_NewInstanceCallback)(HWND editor, LPCWSTR name,
                                                      LPCWSTR parameter); /* JMM_NEWINSTANCECALLBACK */
/* *header holds the module's header text; the host may replace it with a new BSTR. */
typedef void(__stdcall* JM_HeaderCallback)(HWND editor, LPCWSTR name, BSTR* header); /* JMM_HEADERCALLBACK */
typedef void(__stdcall* JM_TraceCallback)(HWND editor, int type, LPCWSTR text);      /* JMM_TRACECALLBACK */
typedef void(__stdcall* JM_ModalOwnerCallback)(HWND editor, HWND* owner);            /* JM_CALLBACK_MODALOWNER */
/* Nonzero lets design mode change. */
typedef BOOL(__stdcall* JM_DesignModeChangingCallback)(HWND editor,
                                                       BOOL designMode); /* JM_CALLBACK_DESIGNMODECHANGING */
typedef void(__stdcall* JM_MapMacroNameCallback)(HWND editor, LPCWSTR baseName, LPWSTR name,
                                                 int size); /* JM_CALLBACK_MAPMACRONAME */
typedef void(__stdcall* JM_MapTypeNameCallback)(HWND editor, LPCWSTR context, LPCWSTR member,
                                                LPWSTR typeName); /* JM_CALLBACK_MAPTYPENAME */
typedef BOOL(__stdcall* JM_TypeLibHelpCallback)(HWND editor, LPCWSTR library,
                                                long helpContext);                    /* JM_CALLBACK_TYPELIBHELP */
typedef void(__stdcall* JM_DebuggerTextCallback)(HWND editor, LPCWSTR text, long id); /* JM_CALLBACK_DEBUGGERTEXT */

/* An error of the host's own that the editor shows (JMM_SHOWERROR with wParam 0). The texts may be null; a BSTR
 * serves as well. */
typedef struct JM_ERRORRECORD {
    long scode;
    long code; /* its low 16 bits are the number shown */
    LPCWSTR description;
    LPCWSTR source;
    long helpContext;
    LPCWSTR helpFile;
} JM_ERRORRECORD;

#endif
