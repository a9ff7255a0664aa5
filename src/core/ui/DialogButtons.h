#pragma once

class QDialog;
class QDialogButtonBox;

// The OK and Cancel buttons every dialog of the program has, named cmdOK and cmdCancel so
// that window tests can press them.
QDialogButtonBox* NamedOkCancelButtons();
// The same, OK accepting and Cancel rejecting the dialog.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);
