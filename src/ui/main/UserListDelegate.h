// Owner drawing of the user lists (lstUserDrawItem): fixed 16-pixel rows, the
// product icon at the left and the name indented by 30 pixels when ChatIcons
// is on; lstDef draws plain names.
#pragma once

#include <QStyledItemDelegate>

namespace velmo {

class UserListModel;

class UserListDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kItemHeight = 16;
    static constexpr int kIconIndent = 30;

    // model null: a plain list (lstDef) without icons.
    UserListDelegate(const UserListModel *model, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void SetModel(const UserListModel *model) { model_ = model; }

  private:
    const UserListModel *model_;
};

} // namespace velmo
