// The close control of the settings program's frameless dialogs: the main
// window's close picture at the dialog's top right corner; a click rejects the
// dialog, as Esc does.
#pragma once

class QDialog;
class QPushButton;

namespace prefcenter {

QPushButton* addDialogCloseButton(QDialog* dialog);

}  // namespace prefcenter
