#pragma once
// The network tests read the error log through the shared test library.
#include "../../support/ErrorLogTail.h"
