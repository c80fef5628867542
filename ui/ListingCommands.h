#pragma once

#include <QObject>

namespace corvane {

class CustomerGrid;

// The grid's pop-up menu: the status listings (列出所有:跟进中 / 未成交 /
// 已成交) and the row navigation (转到第一行 / 下一行 / 最后一行).
class ListingCommands : public QObject {
    Q_OBJECT
public:
    explicit ListingCommands(CustomerGrid& grid, QObject* parent = nullptr);

    void listFollowingUp();
    void listNotClosed();
    void listClosed();
    void goToFirstRow();
    void goToNextRow();
    void goToLastRow();

private:
    CustomerGrid& grid_;
};

}  // namespace corvane
