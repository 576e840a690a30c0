// Small pieces the configuration dialogs share: panels and labels as the
// dialogs lay them out, keys seen by the form first, centring on the screen,
// and the conversions between stored bytes and shown text.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QKeySequence>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QWidget;

namespace velmo {

// Shown text of stored bytes, and stored bytes of typed text (UTF-8, at most
// maxBytes without splitting a character; line breaks become blanks).
QString Shown(const std::string &bytes);
std::string Typed(const QString &text, size_t maxBytes = std::string::npos);

// A sunken panel with an object name.
QFrame *LoweredPanel(const char *name, QWidget *parent);
// A static label; bold and italic as asked, with a buddy for its accelerator.
QLabel *StaticLabel(const QString &text, QWidget *parent, bool bold = false, bool italic = false,
                    QWidget *buddy = nullptr);

// Fills a list box with entries (bytes), selecting selected (-1: none),
// without raising its signals.
void FillList(QListWidget *list, const std::vector<std::string> &items, int selected);
// Sets the selected row of a list box (-1: none) without raising its signals.
void SelectRow(QListWidget *list, int row);

// A key the form sees before the focused control (the dialogs' key preview).
void FormKey(QDialog *dialog, const QKeySequence &key, std::function<void()> action);

// Moves a dialog to the centre of its screen (call from showEvent).
void CentreOnScreen(QDialog *dialog);

} // namespace velmo
