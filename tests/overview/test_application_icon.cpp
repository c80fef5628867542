// Corvane's icon: compiled into the program in every size the build drew from
// the SVG, and the icon of the main window and of its dialogs.
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include "ApplicationIcon.h"
#include "MainWindow.h"

using namespace corvane;

class TestApplicationIcon : public QObject {
    Q_OBJECT

private slots:
    void everySizeFromTheDrawing_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128, 256}) QTest::addRow("%d", size) << size;
    }

    // The pixels are those of the PNG that rsvg-convert drew for the desktop.
    void everySizeFromTheDrawing() {
        QFETCH(int, size);
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        const QImage drawn =
            QImage(QStringLiteral(CORVANE_ICON_DIR "/%1x%1/apps/org.corvane.Corvane.png").arg(size))
                .convertToFormat(premultiplied);
        QVERIFY(!drawn.isNull());
        const QImage compiled =
            applicationIcon().pixmap(QSize(size, size)).toImage().convertToFormat(premultiplied);
        QCOMPARE(compiled.size(), QSize(size, size));
        QVERIFY(compiled == drawn);
        // Not a blank square: the sapphire tile is there.
        QVERIFY(drawn.pixelColor(size / 2, size / 8).blue() > 120);
    }

    void windowsAndDialogsCarryIt() {
        installApplicationIcon();
        // Against the desktop's own PNG, not the icon the program installed.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        const QImage expected =
            QImage(QStringLiteral(CORVANE_ICON_DIR "/32x32/apps/org.corvane.Corvane.png"))
                .convertToFormat(premultiplied);
        QVERIFY(!expected.isNull());
        MainWindow window;
        QMessageBox box;
        for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&box)})
            QVERIFY(w->windowIcon().pixmap(32).toImage().convertToFormat(premultiplied) ==
                    expected);
    }
};

QTEST_MAIN(TestApplicationIcon)
#include "test_application_icon.moc"
