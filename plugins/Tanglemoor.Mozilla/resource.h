#pragma once
// The page of the Mozilla preferences plug-in.
#define IDD_PROFILE_PAGE 102
#define IDC_PROFILE_PATH 201
#define IDC_BROWSE 202
#define IDC_INPUT_PROMPT 203
