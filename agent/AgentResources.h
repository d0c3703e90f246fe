#pragma once

// Resource ids of VelostraAgent.exe (also used by its resource script).
#define IDD_AGENT_DIALOG 313
#define IDR_AGENT_MENU 128
#define IDI_AGENT 128
#define IDI_AGENT_NOTIFY 310
#define IDI_AGENT_BALLOON 312
#define IDS_AGENT_TITLE 128
#define IDS_CURRENT_NETWORK 129
#define IDS_RECOGNIZING 130
#define IDS_RESTORING 131
#define IDS_BALLOON_TITLE 132
#define IDC_CURRENT_LABEL 1000
#define ID_QUIT 32771
#define ID_RECOGNIZE_NETWORK 32773
#define ID_APP_ABOUT 57664
