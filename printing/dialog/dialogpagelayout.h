#pragma once

// A sheet between the printer setup dialog, which speaks QPageLayout, and
// the printer, which keeps a PageLayout so that a job needs no QtGui.

#include "platform/pagelayout.h"

#include <QPageLayout>

// The layout the dialog shows for layout: a standard paper size by its name.
QPageLayout ToQPageLayout(const PageLayout &layout);
// The sheet of a layout the dialog chose, measured as Qt measures it.
PageLayout FromQPageLayout(const QPageLayout &layout);
