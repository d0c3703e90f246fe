#pragma once
// The icons a configuration can show, in every program that shows one: the
// program icon, then one per place. A shortcut names its icon by index into
// these (iconId), so the ids and their order are the same everywhere.

#define IDI_VELOSTRA 128
#define IDI_PLACE_1 502
#define IDI_PLACE_2 503
#define IDI_PLACE_3 504
#define IDI_PLACE_4 505
#define IDI_PLACE_HOME 506
#define IDI_PLACE_OFFICE 507
#define IDI_PLACE_SCHOOL 508
#define IDI_PLACE_OUTDOORS 509
