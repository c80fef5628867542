/*
 * Builds the customer's input boxes at fixed positions in one frame and moves texts between them
 * and the rest of the program. A record comes in through loadRecord, or in parts through showTexts
 * and setLoadedRecord, and texts gathers what the boxes hold. The record's key and edit time live
 * in boxes of their own, while its row version is a plain member, so code that changes the loaded
 * record has to keep all three in step. clear drops the record and puts placeholder words into the
 * drop-down boxes.
 */
#include "EditingPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <utility>

#include "ControlText.h"
#include "LayoutSizes.h"

namespace corvane {

namespace {

// The remarks box ends at 104 + 119 = 223, which leaves 16 pixels below it.
constexpr int kPanelHeight = 239;
constexpr int kLabelGap = 3;  // a labelled box's label sits this far above it

// Takes the offered items only; a text typed into the box's edit part is not among them.
QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

// The frame comes first because every control is created as its child and placed in its
// coordinates. Boxes stand in two rows, at 29 and 59, with the remarks below.
EditingPanel::EditingPanel(QWidget* page) : QObject(page) {
    setObjectName(QStringLiteral("editingPanel"));
    frame_ = layout::addFrame(page, "GroupBox1");
    frame_->setFixedHeight(kPanelHeight);

    customerNameEdit_ = addLabeledEdit("LabeledEdit_name", QStringLiteral("客户名称"), 11, 29);
    contactPersonEdit_ = addLabeledEdit("LabeledEdit_linkman", QStringLiteral("联系人"), 152, 29);
    contactDetailsEdit_ =
        addLabeledEdit("LabeledEdit_Contact", QStringLiteral("联系方式"), 291, 29);

    // Channel, level and status start on a real item, so their last argument goes unused. The
    // index counts from 0: level's 1 selects ★★.
    channelBox_ = addComboBox(
        "ComboBox_Customerchannel", QStringLiteral("客户渠道"), 434, 29,
        {QStringLiteral("电话营销"), QStringLiteral("搜索引擎"), QStringLiteral("朋友介绍"),
         QStringLiteral("其他来源"), QStringLiteral("自然登门")},
        0, QString());
    levelBox_ = addComboBox("ComboBox_Level", QStringLiteral("级别"), 582, 29,
                            {QStringLiteral("★"), QStringLiteral("★★"), QStringLiteral("★★★"),
                             QStringLiteral("★★★★"), QStringLiteral("★★★★★")},
                            1, QString());
    // Index -1 selects nothing, so the box opens with its field name as a placeholder. That word
    // is not one of the items.
    enterpriseTypeBox_ = addComboBox("ComboBox_enterprise", QStringLiteral("企业类别"), 11, 59,
                                     {QStringLiteral("民营企业"), QStringLiteral("国营企业"),
                                      QStringLiteral("外资企业"), QStringLiteral("政府机关")},
                                     -1, QStringLiteral("企业类别"));
    industryBox_ =
        addComboBox("ComboBox_industry", QStringLiteral("行业类别"), 152, 59,
                    {QStringLiteral("互联网"), QStringLiteral("金融"), QStringLiteral("医院"),
                     QStringLiteral("房地产"), QStringLiteral("其他")},
                    -1, QStringLiteral("行业类别"));
    positionBox_ =
        addComboBox("ComboBox_Position", QStringLiteral("职位"), 291, 59,
                    {QStringLiteral("老板"), QStringLiteral("董事长"), QStringLiteral("总经理"),
                     QStringLiteral("负责人"), QStringLiteral("业务员"), QStringLiteral("技术员"),
                     QStringLiteral("销售顾问")},
                    -1, QStringLiteral("职位"));
    statusBox_ =
        addComboBox("ComboBox_type", QStringLiteral("类型"), 434, 59,
                    {QStringLiteral("未成交"), QStringLiteral("跟进中"), QStringLiteral("已成交")},
                    0, QString());

    editTimeEdit_ = new QLineEdit(frame_);
    editTimeEdit_->setObjectName(QStringLiteral("LabeledEdit_EditTime"));
    editTimeEdit_->setGeometry(582, 59, layout::kBoxWidth, layout::kBoxHeight);
    // The user cannot type here; the text comes from loadRecord, setLoadedRecord and setEditTime.
    editTimeEdit_->setEnabled(false);
    editTimeEdit_->setAccessibleName(QStringLiteral("编辑时间"));

    recordIdEdit_ = new QLineEdit(frame_);
    recordIdEdit_->setObjectName(QStringLiteral("Edit_ID"));
    recordIdEdit_->setGeometry(709, 59, layout::kBoxWidth, layout::kBoxHeight);
    recordIdEdit_->setAccessibleName(QStringLiteral("序号"));
    // Never shown to the user, this box is where the loaded record's key is kept; loadedKey reads
    // it back.
    recordIdEdit_->hide();

    auto* remarksLabel = new QLabel(QStringLiteral("备注"), frame_);
    remarksLabel->setObjectName(QStringLiteral("Label1"));
    remarksLabel->adjustSize();
    remarksLabel->move(11, 85);

    remarksEdit_ = new QPlainTextEdit(frame_);
    remarksEdit_->setObjectName(QStringLiteral("Memo_BeiZhu"));
    remarksEdit_->setGeometry(11, 104, 692, 119);
    // A scroll bar that is always there keeps the wrapping width the same when the text grows past
    // the box.
    remarksEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remarksEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without this, Tab would put a tab character into the remarks and the keyboard user could not
    // move on.
    remarksEdit_->setTabChangesFocus(true);
    remarksEdit_->setAccessibleName(QStringLiteral("备注"));
    remarksLabel->setBuddy(remarksEdit_);

    // No box may be cut when the window is narrowed.
    frame_->setMinimumWidth(layout::rightEdgeOfControls(frame_));
}

// Adds an edit box with its caption above. The caption's object name is the box's name plus
// "Label", as in LabeledEdit_nameLabel.
QLineEdit* EditingPanel::addLabeledEdit(const char* name, const QString& label, int left, int top) {
    auto* edit = new QLineEdit(frame_);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, layout::kBoxWidth, layout::kBoxHeight);
    edit->setAccessibleName(label);

    auto* caption = new QLabel(label, frame_);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    // The caption needs its final height before it is placed: one 12 pixels high over a box at 29
    // goes to 29 - 3 - 12 = 14.
    caption->adjustSize();
    caption->move(left, top - kLabelGap - caption->height());
    caption->setBuddy(edit);
    return edit;
}

QComboBox* EditingPanel::addComboBox(const char* name, const QString& fieldName, int left, int top,
                                     const QStringList& items, int currentIndex,
                                     const QString& firstText) {
    auto* combo = new QComboBox(frame_);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    // Typed texts are values, not new suggestions.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setGeometry(left, top, layout::kBoxWidth, layout::kBoxHeight);
    layout::nameComboBox(combo, fieldName);
    // The items go in before the index is set: the first item added to an empty box becomes
    // current by itself, so an earlier -1 would be lost.
    combo->addItems(items);
    combo->setCurrentIndex(currentIndex);
    // Comes after setCurrentIndex, which empties the edit part when it is given -1.
    if (currentIndex < 0) combo->setEditText(firstText);
    return combo;
}

// The values are matched to CustomerTexts by position alone. All its members are strings, so two
// swapped entries would still compile and put texts under the wrong fields; a new member needs its
// box at the same place here.
CustomerTexts EditingPanel::texts() const {
    return {controlText(customerNameEdit_),   controlText(contactPersonEdit_),
            controlText(contactDetailsEdit_), controlText(positionBox_),
            controlText(channelBox_),         controlText(statusBox_),
            controlText(enterpriseTypeBox_),  controlText(industryBox_),
            controlText(levelBox_),           controlText(remarksEdit_)};
}

// Changes the ten typed fields only. Key, edit time and row version stay, so the panel still holds
// the same record afterwards.
void EditingPanel::showTexts(const CustomerTexts& texts) {
    setControlText(customerNameEdit_, texts.name);
    setControlText(contactPersonEdit_, texts.contactPerson);
    setControlText(contactDetailsEdit_, texts.contactDetails);
    setControlText(positionBox_, texts.position);
    setControlText(channelBox_, texts.channel);
    setControlText(statusBox_, texts.status);
    setControlText(enterpriseTypeBox_, texts.enterpriseType);
    setControlText(industryBox_, texts.industry);
    setControlText(levelBox_, texts.level);
    setControlText(remarksEdit_, texts.remarks);
}

// Fills the key and edit time along with the typed fields but leaves loadedVersion_ alone; the
// caller sets that through setLoadedVersion.
void EditingPanel::loadRecord(const std::function<QString(const QString& column)>& field) {
    const std::pair<const char16_t*, QWidget*> fields[] = {
        {u"序号", recordIdEdit_},          {u"客户名称", customerNameEdit_},
        {u"联系人", contactPersonEdit_},   {u"联系方式", contactDetailsEdit_},
        {u"客户渠道", channelBox_},        {u"类型", statusBox_},
        {u"企业类别", enterpriseTypeBox_}, {u"行业类别", industryBox_},
        {u"备注", remarksEdit_},           {u"职位", positionBox_},
        {u"编辑时间", editTimeEdit_},      {u"级别", levelBox_},
    };
    QStringList texts;
    // If `field` throws for a column, the loop ends here with no box touched yet, so the panel
    // never mixes two records.
    for (const auto& entry : fields) texts << field(QString::fromUtf16(entry.first));
    // texts was filled in the order of the table, so the same index finds the box that belongs to
    // each text.
    for (qsizetype i = 0; i < texts.size(); ++i) setControlText(fields[i].second, texts[i]);
}

// Leaving out rowVersion stores 0, so a version kept from the record before cannot stay with the
// new key.
void EditingPanel::setLoadedRecord(const QString& key, const QString& editTime, qint64 rowVersion) {
    setControlText(recordIdEdit_, key);
    setControlText(editTimeEdit_, editTime);
    loadedVersion_ = rowVersion;
}

// Moves the time on for the record already loaded; its key and row version remain.
void EditingPanel::setEditTime(const QString& editTime) { setControlText(editTimeEdit_, editTime); }

QString EditingPanel::loadedKey() const { return controlText(recordIdEdit_); }

QString EditingPanel::editTime() const { return controlText(editTimeEdit_); }

void EditingPanel::clear() {
    // 编辑 must not write the placeholder words over the record loaded
    // before: no record is loaded any more.
    setLoadedRecord(QString(), QString());
    setControlText(customerNameEdit_, QString());
    setControlText(contactDetailsEdit_, QString());
    // Channel, status and level get placeholder words here too, though a new panel starts them on
    // real items. None of the words set in this method is an item of its box.
    setControlText(channelBox_, QStringLiteral("客户渠道"));
    setControlText(statusBox_, QStringLiteral("客户类型"));
    setControlText(enterpriseTypeBox_, QStringLiteral("企业类别"));
    setControlText(industryBox_, QStringLiteral("行业类别"));
    setControlText(remarksEdit_, QString());
    setControlText(positionBox_, QStringLiteral("职位"));
    setControlText(levelBox_, QStringLiteral("客户级别"));
    setControlText(contactPersonEdit_, QString());
}

// Filled by position in the order PanelWords declares: status, level, channel, enterprise type,
// industry, position. All are string lists, so the compiler would not notice a swap.
PanelWords EditingPanel::words() const {
    return {itemsOf(statusBox_),         itemsOf(levelBox_),    itemsOf(channelBox_),
            itemsOf(enterpriseTypeBox_), itemsOf(industryBox_), itemsOf(positionBox_)};
}

// The order differs from the layout: contact details and remarks come before the drop-down boxes,
// and the contact person only after industry. The disabled edit time and the hidden key box are
// left out, as neither can take the focus.
QList<QWidget*> EditingPanel::tabChain() const {
    return {customerNameEdit_,  contactDetailsEdit_, remarksEdit_,       channelBox_, statusBox_,
            enterpriseTypeBox_, industryBox_,        contactPersonEdit_, levelBox_,   positionBox_};
}

// The same box that opens tabChain; change the two together.
void EditingPanel::focusFirst() { customerNameEdit_->setFocus(); }

}  // namespace corvane
