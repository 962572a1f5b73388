#pragma once

// The history of printouts: its line format, its logs and the reprint of a
// recorded file. The purge of claimed files is in historypurge.h.

#include "service/historyformat.h"
#include "service/historylog.h"
#include "service/reprint.h"
