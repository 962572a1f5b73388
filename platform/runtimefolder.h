#pragma once

// The user's runtime folder (XDG_RUNTIME_DIR) where the session gives none,
// as under cron, a service or su: Qt would choose the same fallback itself,
// but with a warning on every start.

// Sets XDG_RUNTIME_DIR to a private folder in the temporary folder when it is
// unset: runtime-<user>, made with mode 0700 when missing. A folder of that
// name owned by someone else is left alone (Qt then says why it is unusable).
// Call before the application object exists.
void ChooseRuntimeFolder();
