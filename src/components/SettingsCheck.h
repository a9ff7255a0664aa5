#pragma once

// What a component's settings check finds.
enum class SettingsCheck {
    Bad = 1,         // settings missing or wrong
    Good = 2,
    Discovered = 3,  // missing, but found where a standard set-up puts them
};
