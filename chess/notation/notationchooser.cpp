/*
 * Lets the user pick one of several candidate moves in a modal window. RunVariationChooser builds
 * the dialog on the stack, places it with PlaceChooser and blocks in exec. The key filter and the
 * list's press signal both write into one local choice. It starts at -1, so closing the window in
 * another way counts as cancelling.
 */
#include "chess/notation/notationchooser.h"

#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/vcl/vclfont.h"

namespace {

// Left or Escape cancel; Right, Space or Enter choose the selected entry.
class ChooserKeys : public QObject {
 public:
  ChooserKeys(QDialog* form, QListWidget* list, int* choice) : form_(form), list_(list), choice_(choice) {}

 protected:
  // Installed on the form and on the list, it sees each key before the widget does; returning true
  // keeps the list from handling the key as well.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Left:
      case Qt::Key_Escape:
        *choice_ = -1;
        form_->reject();
        return true;
      case Qt::Key_Right:
      case Qt::Key_Space:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        *choice_ = list_->currentRow();
        form_->accept();
        return true;
      default:
        return false;
    }
  }

 private:
  QDialog* form_;
  QListWidget* list_;
  int* choice_;
};

}  // namespace

// On a screen from 0 to 1024, an anchor at 900 with a width of 255 would end at 1155, so x becomes
// 769.
QPoint PlaceChooser(QPoint anchor, QSize size, const QRect& screen) {
  int x = anchor.x(), y = anchor.y();
  if (x + size.width() > screen.x() + screen.width()) x = screen.x() + screen.width() - size.width();
  if (y + size.height() > screen.y() + screen.height()) y = screen.y() + screen.height() - size.height();
  return {x, y};
}

int RunVariationChooser(QWidget* owner, const QString& caption, const QStringList& entries) {
  int choice = -1;
  QDialog form(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  vcl::TFont font;
  font.Name = QStringLiteral("MS Sans Serif");
  font.Size = 8;
  form.setFont(font.ToQFont());
  form.setWindowTitle(caption);
  form.setFixedSize(255, 147);
  QPoint anchor = owner ? owner->mapToGlobal(QPoint(0, owner->height())) : QPoint(0, 0);
  QScreen* screen = owner && owner->screen() ? owner->screen() : nullptr;
  // Without a screen this area is large enough to leave the anchor practically unchanged.
  QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
  form.move(PlaceChooser(anchor, form.size(), area));

  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new QListWidget(&form);
  layout->addWidget(list);
  vcl::TFont bold = font;
  bold.Style |= vcl::fsBold;
  list->setFont(bold.ToQFont());
  list->addItems(entries);
  list->setCurrentRow(0);
  ChooserKeys keys(&form, list, &choice);
  form.installEventFilter(&keys);
  list->installEventFilter(&keys);
  QObject::connect(list, &QListWidget::itemPressed, &form, [&](QListWidgetItem* item) {
    choice = list->row(item);
    form.accept();
  });
  form.exec();
  return choice;
}
