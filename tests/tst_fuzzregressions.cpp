// Every committed fuzzing input, the seed corpus and the inputs that once
// crashed a fuzzer, run once more through the fuzzers' own entry points, so
// that a crash once fixed stays fixed in every build and not only in the
// clang build that runs the fuzzers.
//
// The fuzzers are built only with libFuzzer, and each defines the same
// entry point; they are compiled into this test under names of their own
// so that what runs here is exactly what the fuzzers run. A fuzzer aborts
// on a finding, so a regression shows as this test crashing, with the
// input named in the log.
#define LLVMFuzzerTestOneInput fuzzScenarioOneInput
#include "fuzz/fuzz_scenario.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzPictureOneInput
#include "fuzz/fuzz_picture.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzSettingsOneInput
#include "fuzz/fuzz_settings.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzReadMarksOneInput
#include "fuzz/fuzz_readmarks.cpp"
#undef LLVMFuzzerTestOneInput
#include "fuzz/fuzzsupport.cpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <map>

namespace {

using FuzzTarget = int (*)(const uint8_t *, size_t);

// The fuzzers by the name of their input folders.
const std::map<QString, FuzzTarget> &targets()
{
    static const std::map<QString, FuzzTarget> byName {
        { QStringLiteral("scenario"), &fuzzScenarioOneInput },
        { QStringLiteral("picture"), &fuzzPictureOneInput },
        { QStringLiteral("settings"), &fuzzSettingsOneInput },
        { QStringLiteral("readmarks"), &fuzzReadMarksOneInput },
    };
    return byName;
}

// The folders whose subfolders, one per fuzzer, hold committed inputs.
const QStringList kInputFolders = { QStringLiteral("corpus"), QStringLiteral("regressions") };

QString fuzzFolder(const QString &relative)
{
    return QStringLiteral(VELDRANA_SOURCE_DIR "/tests/fuzz/") + relative;
}

} // namespace

class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void inputsLieWhereAFuzzerReadsThem();
    void replay_data();
    void replay();
};

void TestFuzzRegressions::inputsLieWhereAFuzzerReadsThem()
{
    // An input saved under a folder that no fuzzer reads would never be
    // replayed, and the crash it records could come back unseen.
    for (const QString &folder : kInputFolders) {
        const QDir dir(fuzzFolder(folder));
        for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry == QStringLiteral("README.md"))
                continue;
            QVERIFY2(QFileInfo(dir.filePath(entry)).isDir() && targets().count(entry) == 1,
                qPrintable(folder + u'/' + entry + QStringLiteral(" is not the folder of a fuzzer")));
        }
    }
}

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");

    // The demo story seeds the fuzzers as well, and its chapters and
    // pictures are inputs that must always pass.
    const QDir demo(QStringLiteral(VELDRANA_SOURCE_DIR "/demo"));
    for (const auto &[name, folder] : { std::pair { "scenario", "dat" }, std::pair { "picture", "img" } }) {
        const QDir dir(demo.filePath(QString::fromLatin1(folder)));
        for (const QString &file : dir.entryList(QDir::Files, QDir::Name))
            QTest::addRow("demo/%s/%s", folder, qPrintable(file)) << QString::fromLatin1(name) << dir.filePath(file);
    }

    for (const QString &folder : kInputFolders) {
        for (const auto &[name, target] : targets()) {
            const QString base = fuzzFolder(folder + u'/' + name);
            // Hidden files only keep an empty folder in the repository.
            QDirIterator it(base, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << it.next();
            files.sort();
            for (const QString &file : files)
                QTest::newRow(qPrintable(QDir(fuzzFolder({})).relativeFilePath(file))) << name << file;
        }
    }
}

void TestFuzzRegressions::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const FuzzTarget run = targets().at(target);
    QCOMPARE(run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
}

QTEST_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
