#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace corvane {

// What the user types about a customer in the editing panel.
struct CustomerTexts {
    QString name;            // 客户名称
    QString contactPerson;   // 联系人
    QString contactDetails;  // 联系方式
    QString position;        // 职位
    QString channel;         // 客户渠道
    QString status;          // 类型
    QString enterpriseType;  // 企业类别
    QString industry;        // 行业类别
    QString level;           // 级别
    QString remarks;         // 备注
};

// The words the panel's drop-down boxes offer, in their order.
struct PanelWords {
    QStringList status, level, channel, enterpriseType, industry, position;
};

// The editing panel (GroupBox1): the customer's boxes, the record it holds
// (序号 in the hidden Edit_ID, 编辑时间 in LabeledEdit_EditTime) and the
// reading and writing of a customer's texts.
class EditingPanel : public QObject {
    Q_OBJECT
public:
    explicit EditingPanel(QWidget* page);

    QGroupBox* frame() const { return frame_; }

    CustomerTexts texts() const;
    void showTexts(const CustomerTexts& texts);

    // Loads a record, every field read through `field` (by column name) before
    // any box changes: a list without those fields leaves the panel as it was.
    void loadRecord(const std::function<QString(const QString& column)>& field);
    // The record the panel holds: its 序号 and edit time, and the row version
    // it was loaded at where the engine keeps one (0 otherwise).
    void setLoadedRecord(const QString& key, const QString& editTime, qint64 rowVersion = 0);
    void setEditTime(const QString& editTime);
    void setLoadedVersion(qint64 rowVersion) { loadedVersion_ = rowVersion; }
    QString loadedKey() const;
    QString editTime() const;
    qint64 loadedVersion() const { return loadedVersion_; }
    // Empty boxes and the placeholder words; no record is loaded.
    void clear();

    PanelWords words() const;

    // The panel's controls in the window's tab order.
    QList<QWidget*> tabChain() const;
    void focusFirst();

private:
    QLineEdit* addLabeledEdit(const char* name, const QString& label, int left, int top);
    QComboBox* addComboBox(const char* name, const QString& fieldName, int left, int top,
                           const QStringList& items, int currentIndex, const QString& firstText);

    QGroupBox* frame_ = nullptr;
    QLineEdit* customerNameEdit_ = nullptr;    // LabeledEdit_name
    QLineEdit* contactPersonEdit_ = nullptr;   // LabeledEdit_linkman
    QLineEdit* contactDetailsEdit_ = nullptr;  // LabeledEdit_Contact
    QComboBox* channelBox_ = nullptr;          // ComboBox_Customerchannel
    QComboBox* levelBox_ = nullptr;            // ComboBox_Level
    QComboBox* enterpriseTypeBox_ = nullptr;   // ComboBox_enterprise
    QComboBox* industryBox_ = nullptr;         // ComboBox_industry
    QComboBox* positionBox_ = nullptr;         // ComboBox_Position
    QComboBox* statusBox_ = nullptr;           // ComboBox_type
    QLineEdit* editTimeEdit_ = nullptr;        // LabeledEdit_EditTime
    QLineEdit* recordIdEdit_ = nullptr;        // Edit_ID
    QPlainTextEdit* remarksEdit_ = nullptr;    // Memo_BeiZhu, label Label1
    qint64 loadedVersion_ = 0;
};

}  // namespace corvane
