#pragma once

#include <QString>

// The about line, restored from its scrambled form.
QString AboutText();
