/*
 * Resource ids of the firewall page dialog and its rule list.
 */
#pragma once
#define IDD_FIREWALL_PAGE 201
#define IDC_RULE_LIST 202
