#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvane {

// The bar under the editing panel (GroupBox6): the search box
// (ComboBox_SearchKey), 查询 (Button_Search), 刷新 (Button_Refresh), 添加
// (Button1), 编辑 (Button2), and the box of the grid's filter (FilterBox).
class ButtonBar : public QObject {
    Q_OBJECT
public:
    explicit ButtonBar(QWidget* page);

    QGroupBox* frame() const { return frame_; }
    QString searchText() const;

    QComboBox* searchBox() const { return searchBox_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* editButton() const { return editButton_; }
    // The grid's filter drives it; it sits here, right of 编辑.
    QLineEdit* filterBox() const { return filterBox_; }

private:
    QPushButton* addButton(const char* name, const QString& caption, int left);

    QGroupBox* frame_ = nullptr;
    QComboBox* searchBox_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
};

}  // namespace corvane
