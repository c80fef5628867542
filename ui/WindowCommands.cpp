// The window's own commands: the search box's default button, the clock,
// 退出, and the two outside addresses.
#include <QDateTime>

#include "Desktop.h"
#include "Unit1.h"
#include "UnitValues.h"

namespace corvane {

void TForm1::ComboBox_SearchKeyKeyPress(QChar /*key*/) { makeDefaultButton(Button_Search); }

void TForm1::N12Click() { close(); }

QString TForm1::updatePageAddress() const {
    return QStringLiteral("http://") + siteHost + QStringLiteral("/?v=") + unitValues().ProductId +
           controlText(Edit_SoftVer);
}

void TForm1::N11Click() { openAddress(updatePageAddress()); }

void TForm1::N20Click() { openAddress(contactLink); }

void TForm1::Timer1Timer() {
    setPanelText(2, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace corvane
