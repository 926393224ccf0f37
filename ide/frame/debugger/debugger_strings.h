// The numbers of the debugger's, the panes' and the find dialog's strings, for the resource compiler and the code.
#pragma once

#define IDE_STR_PROPERTIES_CAPTION 545 // "Edit <NAME> Module Properties"
#define IDE_STR_HERE 554               // the marker put into an error line at its offset
#define IDE_STR_RUNNING 555
#define IDE_STR_IDLE 556
#define IDE_STR_PAUSED 557
#define IDE_STR_EVAL_ERROR 561
#define IDE_STR_CANNOT_SHOW_LINE 562
#define IDE_STR_NO_ERROR_INFO 566
#define IDE_STR_ERROR_CODE 567
#define IDE_STR_ACTIVEX_ERROR_CODE 568
#define IDE_STR_LINE_CUT 578 // ends an output line cut to fit the Immediate pane
#define IDE_STR_BREAK_NOT_SET 579
#define IDE_STR_NOT_FOUND 581
#define IDE_STR_PROCEDURE_UNDEFINED 597
#define IDE_STR_INSTANCING_FIRST 608 // 608-613: the six instancing names

// The module Properties dialog's items.
#define IDE_PROPERTIES_NAME 180
#define IDE_PROPERTIES_INSTANCING 181
#define IDE_PROPERTIES_INSTANCING_LABEL 182
