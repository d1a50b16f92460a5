// Writes the pictures of the documentation: the real window over simulated devices, in virtual time, without a display.
//
//     corvane-screenshots FOLDER                     those of the documentation
//     corvane-screenshots FOLDER WIDTH HEIGHT [dark]  every state in that size, and all of them in all.png

#include <QComboBox>
#include <QPainter>
#include <QProgressBar>
#include <clocale>
#include <iostream>

#include "window/WindowBench.h"

namespace {

using corvane::DialogAnswers;
using corvane::WindowBench;
using corvane::models::DeviceOptions;

constexpr char kSite[] = "ftp://field:secret@ftp.corvane.example";

std::string informationOf(int sections) {
    std::string text;
    for (int i = 0; i < sections; ++i) {
        text +=
            "[PGM_R200_" + std::to_string(100 + i) +
            "]\nPRODUCT=TARN-R200\nVERSION=V5.2R1\nDESC=Reads cards of the new series.\\nThe beeper can be switched "
            "off.\nFILE=/firmware/images/r200_v52r1.hex\nISP_BAUDRATE=57600\nLinkDOC1=Release notes\nLinkURL1=/n.txt\n"
            "LinkDOC2=Operating manual\nLinkURL2=/m.pdf\n";
    }
    return text;
}

struct Target {
    QString folder;
    QSize size = {};                 ///< for all windows; none: each has its own
    QList<QImage>* sheet = nullptr;  ///< takes a small copy of each
};

/// All pictures on one, three in a row.
QImage sheetOf(const QList<QImage>& pictures) {
    constexpr int kColumns = 3, kGap = 4;
    const int width = pictures[0].width() + kGap;
    QList<int> tops = {0};  // of each row, and the end of the last one
    for (qsizetype i = 0; i < pictures.size(); i += kColumns) {
        int height = 0;
        for (const auto& picture : pictures.mid(i, kColumns)) height = std::max(height, picture.height());
        tops.append(tops.back() + height + kGap);
    }
    QImage sheet(width * kColumns, tops.back(), QImage::Format_RGB888);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    for (qsizetype i = 0; i < pictures.size(); ++i)
        painter.drawImage(static_cast<int>(i % kColumns) * width, tops[i / kColumns], pictures[i]);
    return sheet;
}

/// One picture: what is plugged in, what is pressed, when it is taken.
class Scene : public WindowBench {
public:
    Scene(Target target, QSize size) : target_(std::move(target)) {
        answers.onUnexpected = [](const std::string& name) { std::cerr << "unexpected dialog " << name << "\n"; };
        bench.settings.values["Corvane/FTP/UserName"] = "field";
        bench.settings.values["Corvane/FTP/Password"] = "secret";
        bench.settings.values["Corvane/FTP/Server"] = "ftp.corvane.example";
        open().resize(target_.size.isValid() ? target_.size : size);
    }

    void take(const QString& name) { take(*window, name); }

    void take(QWidget& widget, const QString& name) {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // one layout asks for the next
        auto picture = widget.grab().toImage().convertToFormat(QImage::Format_RGB888);
        picture.setDevicePixelRatio(1);
        if (!picture.save(target_.folder + "/" + name + ".png", "PNG", 0))
            throw std::runtime_error("cannot write " + name.toStdString());
        constexpr int kSmall = 560;  // pixels
        if (target_.sheet) target_.sheet->append(picture.scaledToWidth(kSmall, Qt::SmoothTransformation));
    }

    /// Takes the picture once the log holds a text, or the bar has come so far.
    void takeWhen(const std::string& logged, int percent, const QString& name, std::int64_t everyMs = 50) {
        bench.runtime.at(bench.runtime.ms() + everyMs, [=, this] {
            auto& bar = control<QProgressBar>("pbProgram");
            const qint64 whole = bar.maximum();
            const bool isReached = percent == 0 || (whole > 0 && bar.value() * 100LL >= percent * whole);
            if (log().find(logged) == std::string::npos || !isReached) return takeWhen(logged, percent, name, everyMs);
            bench.runtime.at(bench.runtime.ms() + 250, [=, this] { take(name); });
        });
    }

    void site(int sections = 3) {
        bench.reader.answers[kSite].content = "drwxr-xr-x firmware\r\n";
        bench.reader.answers[std::string(kSite) + "/firmware/firmware.inf"].content = informationOf(sections);
        auto& image = bench.reader.answers[std::string(kSite) + "/firmware/images/r200_v52r1.hex"];
        image.content = WindowBench::imageOf(2000);
        image.ms = 3000;
        image.reports = 30;
    }

    static DeviceOptions reader() {
        DeviceOptions options;
        options.nextVersion = "TARN-R200 V5.2R1";
        options.bootBaud = 57600;
        return options;
    }

private:
    Target target_;
};

void takeIdle(const Target& target, QSize size, const QString& name) { Scene(target, size).take(name); }

void takeOffline(const Target& target) {
    Scene scene(target, {720, 640});
    scene.pickImage(WindowBench::imageOf(300));
    scene.take("offline");
}

void takeScan(const Target& target) {
    Scene scene(target, {720, 640});
    DeviceOptions silent;
    silent.kind = corvane::models::Kind::silent;
    for (const int port : {1, 3, 4, 5, 7, 12}) scene.plug(silent, static_cast<std::int16_t>(port));
    scene.bench.serial.list(17);
    scene.pickImage(WindowBench::imageOf(300));
    scene.takeWhen("Open COM3", 0, "scanning");
    scene.bench.runtime.at(60000, [&] { scene.press("cmdCancel"); });
    scene.press("cmdStartCheck");
}

void takeOnline(const Target& target) {
    Scene scene(target, {720, 640});
    scene.plug(Scene::reader());
    scene.site();
    scene.answers.expect("frmQuery", [&](QDialog& dialog) {
        scene.take(dialog, "selection");
        DialogAnswers::press(*dialog.findChild<QWidget*>("cmdOK"));
    });
    scene.answers.expect("frmMessage", [&](QDialog& dialog) {
        scene.take(dialog, "question");
        DialogAnswers::press(*dialog.findChild<QWidget*>("cmdOK"));
    });
    scene.takeWhen("off.\n\nDownloading File...", 1, "downloading");
    scene.takeWhen("Programming...", 55, "programming");
    scene.press("cmdStartCheck");
    scene.take("updated");
}

void takeFailure(const Target& target, const QString& name) {
    Scene scene(target, {720, 640});
    auto options = Scene::reader();
    options.faults.add("nak@20x*");
    scene.plug(options);
    scene.site();
    scene.agree();
    scene.press("cmdStartCheck");
    scene.take(name);
}

void takeRefused(const Target& target, const QString& name, bool isBusy) {
    Scene scene(target, {720, 640});
    scene.bench.serial.list(3);
    if (isBusy) {
        scene.bench.serial.control.markBusy(3);
    } else {
        scene.bench.serial.control.markForbidden(3);
    }
    scene.bench.inspector.holders["/dev/fake3"] = {4711, "minicom"};
    scene.pickImage(WindowBench::imageOf(300));
    scene.press("cmdStartCheck");
    scene.take(name);
}

void takeConnection(const Target& target) {
    Scene scene(target, {720, 640});
    scene.answers.expect("frmConnection", [&](QDialog& dialog) {
        dialog.findChild<QComboBox*>("cmbAccessType")->setCurrentIndex(2);
        scene.take(dialog, "connection");
        dialog.reject();
    });
    scene.press("cmdOption");
}

/// A small screen and texts that are longer than anybody wants.
void takeLong(const Target& target) {
    Scene scene(target, {800, 600});
    auto options = Scene::reader();
    options.version = "TARN-R200 V5.1R23 with the extended reader head, built for the east wing of the second terminal";
    scene.plug(options);
    scene.site(10000);
    scene.answers.expect("frmQuery", [&](QDialog& dialog) {
        scene.take(dialog, "long-selection");
        DialogAnswers::press(*dialog.findChild<QWidget*>("cmdOK"));
    });
    scene.answers.expect("frmMessage", DialogAnswers::pressing("cmdOK"));
    scene.press("cmdStartCheck");
    scene.take("long");
}

void useDarkPalette() {
    QPalette palette(QColor(0x2d, 0x2d, 0x30));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, QColor(0x8a, 0x8a, 0x8a));
    QApplication::setPalette(palette);
}

}  // namespace

int main(int argc, char** argv) try {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle("Fusion");
    QApplication::setFont(QFont("DejaVu Sans", 9));
    const bool isOneSize = argc == 4 || argc == 5;
    if (argc != 2 && !isOneSize) {
        std::cerr << "corvane-screenshots FOLDER [WIDTH HEIGHT [dark]]\n";
        return 2;
    }
    QList<QImage> sheet;
    const Target target{argv[1], isOneSize ? QSize(std::atoi(argv[2]), std::atoi(argv[3])) : QSize(), &sheet};
    if (argc == 5) useDarkPalette();
    takeIdle(target, {720, 640}, "idle");
    takeOffline(target);
    takeScan(target);
    takeOnline(target);
    takeFailure(target, "failed");
    takeRefused(target, "forbidden", false);
    takeRefused(target, "busy", true);
    takeConnection(target);
    takeLong(target);
    if (isOneSize) return sheetOf(sheet).save(target.folder + "/all.png", "PNG", 0) ? 0 : 1;
    takeIdle(target, {640, 360}, "small");
    useDarkPalette();
    takeIdle(target, {720, 640}, "dark-idle");
    takeFailure(target, "dark");
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
}
