#pragma once

struct MainWindowSettings;
class QWidget;

// "Customise Havrel": the process priority, the web pages of the View menu and the
// live-read scripts folder of this workstation's profile.
namespace frmCustomise {

// Shows the dialog over the settings; true when confirmed (the settings then hold what
// was chosen; pages without a caption or an address are dropped).
bool edit(QWidget* parent, MainWindowSettings& settings);

}  // namespace frmCustomise
