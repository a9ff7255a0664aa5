#pragma once

// True under continuous integration (CI=true): there a missing tool the install script
// provides is a failure, never a reason to skip.
bool runningUnderCi();
