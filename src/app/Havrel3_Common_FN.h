#pragma once

#include "core/ProgramIdentity.h"
#include <QString>

#include <functional>

class ComponentDialogs;
struct HavrelComponents;

// What start-up needs from the program around it.
struct StartupContext {
    ComponentDialogs* dialogs = nullptr;
    QString programFolder;
    // Height of the primary screen in pixels.
    int screenHeight = 0;
    // Receives the progress captions (the splash window's label); may be empty.
    std::function<void(const QString&)> caption;
    // Runs the setup wizard for a profile; true when it was completed.
    std::function<bool(const QString& profile)> displaySetupWizard;
};

namespace Havrel3_Common_FN {

using ProgramIdentity::kProductName;
using ProgramIdentity::kProgramKey;

// Creates and configures every component object in the fixed order, logging each step.
// Not interactive: any step that would need the user ends it with false instead.
bool InitialiseHavrel(HavrelComponents& components, const StartupContext& context, const QString& programKey,
                      bool interactive);

// The screen resolution check: false when the screen is too low to use the program.
bool CheckScreenResolution(int screenHeightPixels, const QString& programKey, bool interactive);

// Whether the setup wizard is due for this start.
bool SetupWizardDue(double setupWizardLevel, const QString& startupOptions, bool interactive);

}  // namespace Havrel3_Common_FN
