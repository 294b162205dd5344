#include "response_view.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "texts/emv_text.h"
#include "texts/status_word_text.h"
#include "texts/tlv_tree.h"

namespace vemo::ui {
namespace {

using vemo::texts::Lang;
using vemo::texts::Pair;

constexpr Pair kColumns[4] = {
    {"标签", "Tag"}, {"名称", "Name"}, {"长度", "Length"}, {"值", "Value"}};

QString u8(const std::string& s) {
    return QString::fromStdString(s);
}

QString hex_of(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    QString out;
    out.reserve(static_cast<qsizetype>(size * 3));
    for (std::size_t i = 0; i < size; ++i)
        out += QString::asprintf("%02X ", bytes[i]);
    return out;
}

void add_nodes(const std::vector<vemo::texts::TlvNode>& nodes, Lang lang, QTreeWidgetItem* parent,
               QTreeWidget* tree) {
    for (const auto& n : nodes) {
        QStringList columns;
        columns << u8(vemo::texts::tlv_tag_hex(n.tag)) << u8(vemo::texts::emv_tag_name(n.tag, lang))
                << QString::number(n.length);
        if (n.constructed) {
            columns << QString();
        } else {
            QString value = hex_of(n.value, n.value.size()).trimmed();
            const std::string text = vemo::texts::tlv_value_text(n);
            if (!text.empty()) value += QStringLiteral("  \"%1\"").arg(u8(text));
            columns << value;
        }
        auto* item =
            parent ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(tree, columns);
        item->setToolTip(3, columns[3]);
        add_nodes(n.children, lang, item, tree);
    }
}

}  // namespace

ResponseView::ResponseView(Lang lang, QWidget* parent) : QWidget(parent), lang_(lang) {
    box_ = new QPlainTextEdit;
    box_->setReadOnly(true);
    box_->setObjectName(QStringLiteral("response"));
    box_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box_->setMinimumHeight(48);
    box_->setMaximumHeight(90);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status word"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("tlv tree"));
    tree_->setColumnCount(4);
    tree_->setUniformRowHeights(true);
    tree_->header()->setSectionResizeMode(QHeaderView::Interactive);
    tree_->header()->setStretchLastSection(true);
    tree_->setMinimumHeight(60);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box_);
    layout->addWidget(status_);
    layout->addWidget(tree_, 1);
    set_language(lang);
    clear_all();
}

void ResponseView::show_response(const std::uint8_t* response, std::size_t size) {
    response_.assign(response, response + size);
    decoded_ = true;
    box_->setPlainText(hex_of(response_, response_.size()));
    decode();
}

void ResponseView::show_text(const QString& text) {
    response_.clear();
    decoded_ = false;
    box_->setPlainText(text);
    decode();
}

void ResponseView::clear_all() {
    show_text(QString());
}

QString ResponseView::text() const {
    return box_->toPlainText();
}

void ResponseView::set_language(Lang lang) {
    lang_ = lang;
    QStringList titles;
    for (const Pair& p : kColumns)
        titles << QString::fromUtf8(p.in(lang));
    tree_->setHeaderLabels(titles);
    decode();
}

void ResponseView::decode() {
    tree_->clear();
    status_->clear();
    if (decoded_) {
        status_->setText(
            u8(vemo::texts::response_status_text(response_.data(), response_.size(), lang_)));
        const std::size_t data_size = response_.size() >= 2 ? response_.size() - 2 : 0;
        // A tree only for data that is TLV throughout: random bytes often start like an object.
        const auto tree = vemo::texts::parse_tlv_tree(response_.data(), data_size);
        if (tree.ok()) add_nodes(tree.nodes, lang_, nullptr, tree_);
        tree_->expandAll();
    }
    // Empty, the columns fit their titles in the language of the moment.
    for (int c = 0; c < 3; ++c)
        tree_->resizeColumnToContents(c);
}

}  // namespace vemo::ui
