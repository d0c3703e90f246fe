#pragma once
// The page of a target whose file the user picks.
#define IDD_TARGET_PAGE 106
#define IDC_TARGET_FILE 201
#define IDC_BROWSE 202
#define IDC_DESCRIPTION 204
