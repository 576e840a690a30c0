#include "ui/main/UserListDelegate.h"

#include "client/ChatView.h"
#include "ui/main/ProductIcons.h"

#include <QPainter>

namespace velmo {

UserListDelegate::UserListDelegate(const UserListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), model_(model) {}

QSize UserListDelegate::sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    const int indent = model_ && model_->ChatIcons() ? kIconIndent : 0;
    const int text = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(indent + text + 4, kItemHeight);
}

void UserListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    painter->save();
    painter->setClipRect(r);
    // The list's background, or the selection colour for the selected entry.
    painter->fillRect(r, selected ? option.palette.color(QPalette::Highlight)
                                  : option.palette.color(QPalette::Base));
    const bool icons = model_ && model_->ChatIcons();
    const int indent = icons ? kIconIndent : 0;
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(r.left() + indent, r.top(), r.width() - indent, r.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    if (icons) {
        const int row = index.row();
        const int icon = row >= 0 ? model_->UserIcon(size_t(row)) : 0;
        DrawProductIcon(*painter, icon, r.left(), r.top() + 1);
    }
    painter->restore();
}

} // namespace velmo
