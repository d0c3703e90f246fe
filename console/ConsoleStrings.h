#pragma once

// String-table ids of the console restore program (VelostraConsole.rc).
#define IDS_CONSOLE_TITLE 103
#define IDS_INVALID_SYNTAX 104
#define IDS_UNEXPECTED_ERROR 105
#define IDS_BEGIN_RESTORING 106
#define IDS_RESTORING_COMPLETED 107
#define IDS_RESTORING_FAILED 108
#define IDS_SUCCEEDED_REBOOT 109
#define IDS_SUCCEEDED 110
#define IDS_FAILED 111
#define IDS_FILE_NOT_FOUND 112
