/*
 * Turns input paths and JobOptions into ffmpeg jobs through CreateArgsList and checks what comes
 * back: argument lists, output paths, the folders made on disk and the errors kept in setupError.
 * Jobs come as one flat list, input by input and kind by kind within each input, so the tests pick
 * them by computed index. A function whose name ends in _data fills a table, and its partner runs
 * once for each row. Nothing here starts ffmpeg; tests that need real folders work inside a
 * QTemporaryDir, which is removed when the test returns.
 */
#include "JobTable.h"

#include "OutputFormat.h"
#include "OutputKinds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace Reelprep;

// Test table cells are stored by meta-type, so JobOptions has to be known to Qt before it can be a
// column or be fetched with QFETCH.
Q_DECLARE_METATYPE(Reelprep::JobOptions)

class JobTableTest : public QObject {
    Q_OBJECT

private slots:
    void buildsArgumentLines_data();
    void buildsArgumentLines();
    void ordersJobsByFileThenKind();
    void buildsNothingWithoutFilesOrKinds();
    void growsPastSixtyFourJobs();
    void passesEveryPathAsOneArgument_data();
    void passesEveryPathAsOneArgument();
    void createsRequestedSubDirectoriesOnly();
    void reportsSubDirectoryThatCannotBeCreated();
    void usesTheTypedSubDirectoryNames();
    void refusesSubDirectoryNamesOutsideTheFolder();
    void refusesOutputSharedByDifferentInputs_data();
    void refusesOutputSharedByDifferentInputs();
    void comparesOutputFoldersByRealPath();
    void numbersEachJobWithItsInput();
    void namesProxiesAsTheirClips_data();
    void namesProxiesAsTheirClips();
    void placesOutputsUnderTheOutputFolder_data();
    void placesOutputsUnderTheOutputFolder();
    void keepsCardsApartUnderTheOutputFolder();
};

namespace {

// The options come in by value, so the change is made to a copy and handed back. That lets a table
// row state a single difference from the usual options as one expression.
JobOptions withChange(JobOptions options, const std::function<void(JobOptions&)>& change) {
    change(options);
    return options;
}

} // namespace

// Each row gives the same job twice: as the one-line text shown to people, where the paths stand
// in quotes, and as the argument list, where they carry no quotes. The two are written out
// separately so that an error in one cannot hide in the other.
void JobTableTest::buildsArgumentLines_data() {
    QTest::addColumn<JobOptions>("options");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("arguments");

    // The upper-case extension carries over to the output: .MP4 gives _HQ.AVI here, while
    // lower-case .mp4 gives _hq.avi in the tests further down.
    const QString in = "/v/Trip.MP4";
    QTest::newRow("plain") << onlyKind(JobKind::Plain)
                           << R"(-i "/v/Trip.MP4" -vcodec copy -acodec pcm_s16le "/v/Trip.AVI")"
                           << QStringList{"-i",      in,          "-vcodec",    "copy",
                                          "-acodec", "pcm_s16le", "/v/Trip.AVI"};
    QTest::newRow("HQ HuffYUV")
        << onlyKind(JobKind::HQ)
        << R"(-i "/v/Trip.MP4" -vcodec huffyuv -pix_fmt yuv422p -acodec pcm_s16le "/v/Trip_HQ.AVI")"
        << QStringList{"-i",      in,        "-vcodec",   "huffyuv",       "-pix_fmt",
                       "yuv422p", "-acodec", "pcm_s16le", "/v/Trip_HQ.AVI"};
    QTest::newRow("HQ FFVHuff")
        << withChange(onlyKind(JobKind::HQ), [](JobOptions& o) { o.formatHQ = "ffvhuff"; })
        << R"(-i "/v/Trip.MP4" -strict -2 -vcodec ffvhuff -pred 2 -acodec pcm_s16le "/v/Trip_HQ.AVI")"
        << QStringList{"-i",    in,  "-strict", "-2",        "-vcodec",       "ffvhuff",
                       "-pred", "2", "-acodec", "pcm_s16le", "/v/Trip_HQ.AVI"};
    // With no format id the video options drop out altogether, but the audio options, the _HQ tag
    // and the .AVI extension stay.
    QTest::newRow("HQ without codec selection")
        << withChange(onlyKind(JobKind::HQ), [](JobOptions& o) { o.formatHQ.clear(); })
        << R"(-i "/v/Trip.MP4" -acodec pcm_s16le "/v/Trip_HQ.AVI")"
        << QStringList{"-i", in, "-acodec", "pcm_s16le", "/v/Trip_HQ.AVI"};
    // The whole scale filter is one list entry, although it holds two settings joined by a colon.
    QTest::newRow("LQ")
        << onlyKind(JobKind::LQ)
        << R"(-i "/v/Trip.MP4" -vcodec mpeg1video -b:v 3000k -vf scale=out_color_matrix=bt601:out_range=tv -aspect 16:9 -s cif -acodec mp2 -ar 44100 -b:a 128k "/v/Trip_LQ.MPG")"
        << QStringList{"-i",
                       in,
                       "-vcodec",
                       "mpeg1video",
                       "-b:v",
                       "3000k",
                       "-vf",
                       "scale=out_color_matrix=bt601:out_range=tv",
                       "-aspect",
                       "16:9",
                       "-s",
                       "cif",
                       "-acodec",
                       "mp2",
                       "-ar",
                       "44100",
                       "-b:a",
                       "128k",
                       "/v/Trip_LQ.MPG"};
    QTest::newRow("LQ without codec selection")
        << withChange(onlyKind(JobKind::LQ), [](JobOptions& o) { o.formatLQ.clear(); })
        << R"(-i "/v/Trip.MP4" -acodec mp2 -ar 44100 -b:a 128k "/v/Trip_LQ.MPG")"
        << QStringList{"-i",    in,     "-acodec", "mp2",           "-ar",
                       "44100", "-b:a", "128k",    "/v/Trip_LQ.MPG"};
    // Without audio, -an takes the place of every audio option at once. For LQ that means the
    // codec, the -ar rate and the -b:a bit rate, not just the codec.
    const auto silent = [](JobKind kind) {
        return withChange(onlyKind(kind), [](JobOptions& o) { o.noAudio = true; });
    };
    QTest::newRow("plain, no audio")
        << silent(JobKind::Plain) << R"(-i "/v/Trip.MP4" -vcodec copy -an "/v/Trip.AVI")"
        << QStringList{"-i", in, "-vcodec", "copy", "-an", "/v/Trip.AVI"};
    QTest::newRow("HQ, no audio")
        << silent(JobKind::HQ)
        << R"(-i "/v/Trip.MP4" -vcodec huffyuv -pix_fmt yuv422p -an "/v/Trip_HQ.AVI")"
        << QStringList{"-i",       in,        "-vcodec", "huffyuv",
                       "-pix_fmt", "yuv422p", "-an",     "/v/Trip_HQ.AVI"};
    QTest::newRow("LQ, no audio")
        << silent(JobKind::LQ)
        << R"(-i "/v/Trip.MP4" -vcodec mpeg1video -b:v 3000k -vf scale=out_color_matrix=bt601:out_range=tv -aspect 16:9 -s cif -an "/v/Trip_LQ.MPG")"
        << QStringList{"-i",      in,
                       "-vcodec", "mpeg1video",
                       "-b:v",    "3000k",
                       "-vf",     "scale=out_color_matrix=bt601:out_range=tv",
                       "-aspect", "16:9",
                       "-s",      "cif",
                       "-an",     "/v/Trip_LQ.MPG"};
}

void JobTableTest::buildsArgumentLines() {
    QFETCH(JobOptions, options);
    // One path and one kind must give exactly one job, which makes the later calls to first()
    // valid.
    const QList<Job> jobs = CreateArgsList({"/v/Trip.MP4"}, options);
    QCOMPARE(jobs.size(), 1);
    QTEST(jobs.first().commandLine(), "line");
    QTEST(jobs.first().arguments, "arguments");
    QCOMPARE(jobs.first().input, QString("/v/Trip.MP4"));
    // ffmpeg applies options to the file named after them, so the output has to come last, behind
    // all options meant for it.
    QCOMPARE(jobs.first().arguments.last(), jobs.first().output);
    // keepsAudio is a separate field, so it is held against the arguments: it must be false
    // exactly when -an is among them.
    QCOMPARE(jobs.first().keepsAudio, !jobs.first().arguments.contains("-an"));
}

// Two inputs and two kinds give jobs 0 to 3: copy and LQ of the first file, then copy and LQ of
// the second. Other tests rely on this order when they pick jobs by index.
void JobTableTest::ordersJobsByFileThenKind() {
    JobOptions options;
    // The plain copy is on by default, so ticking LQ gives two jobs for each input.
    options.generateLQ = true;
    const QList<Job> jobs = CreateArgsList(QStringList{"/v/1.mp4", "/v/2.mp4"}, options);
    QStringList outputs;
    for (const Job& job : jobs) {
        outputs << job.output;
    }
    // The extra parentheses are needed: QCOMPARE is a macro and would otherwise split its
    // arguments at the commas inside the braces.
    QCOMPARE(outputs, (QStringList{"/v/1.avi", "/v/1_lq.mpg", "/v/2.avi", "/v/2_lq.mpg"}));
}

void JobTableTest::buildsNothingWithoutFilesOrKinds() {
    JobOptions noKinds;
    // The copy has to be switched off by hand, as default options would still ask for one job per
    // file.
    noKinds.generateCopy = false;
    QVERIFY(CreateArgsList(QStringList{}, JobOptions{}).isEmpty());
    QVERIFY(CreateArgsList({"/v/a.mp4"}, noKinds).isEmpty());
}

void JobTableTest::growsPastSixtyFourJobs() {
    JobOptions all;
    all.generateHQ = true;
    all.generateLQ = true;
    QStringList paths;
    for (int i = 0; i < 1000; ++i) {
        paths << QStringLiteral("/v/clip%1.mp4").arg(i);
    }
    // 1000 paths with three kinds each make 3000 jobs. The last one is the LQ job of path 999, so
    // its name shows that the order still holds at the end of a long list.
    const QList<Job> jobs = CreateArgsList(paths, all);
    QCOMPARE(jobs.size(), 3000);
    QCOMPARE(jobs.last().output, QString("/v/clip999_lq.mpg"));
}

// Each name holds something that quoting, a shell or an option parser could take apart. The path
// must reach the argument list unchanged, character for character.
void JobTableTest::passesEveryPathAsOneArgument_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("double quote") << R"(/v/say "hi".mp4)";
    QTest::newRow("backslash") << R"(/v/a\" -y \b.mp4)";
    QTest::newRow("command substitution") << "/v/$(touch pwned).mp4";
    QTest::newRow("newline") << "/v/two\nlines.mp4";
    QTest::newRow("leading minus") << "-y.mp4";
    QTest::newRow("spaces") << "/v/my holiday  clip.mp4";
    QTest::newRow("non-ASCII") << "/v/été 日本.mp4";
}

void JobTableTest::passesEveryPathAsOneArgument() {
    QFETCH(QString, input);
    JobOptions all;
    all.generateHQ = true;
    all.generateLQ = true;
    for (const Job& job : CreateArgsList({input}, all)) {
        // Index 1 is the place right after -i.
        QCOMPARE(job.arguments.at(1), input);
        QCOMPARE(job.arguments.last(), job.output);
        // A path split in pieces would give a count of 0, and one passed twice a count of 2. The
        // output never counts, as its extension differs.
        QCOMPARE(job.arguments.count(input), 1);
        // The shown line only puts quotes around the path and does not escape quotes inside it:
        // say "hi".mp4 appears with its inner quotes as they are. The line is for reading; the
        // argument list is the exact form.
        QVERIFY(job.commandLine().contains('"' + input + '"'));
    }
}

void JobTableTest::createsRequestedSubDirectoriesOnly() {
    QTemporaryDir folder;
    const QStringList inputs = {folder.filePath("a.mp4"), folder.filePath("b.mp4")};
    JobOptions options;
    options.generateHQ = true;
    options.subDirectoryHQ = true;
    options.subDirectoryLQ = true; // LQ not ticked: its folder must not appear

    // The sub-folders are made during this call, before any job runs, so they can be looked for
    // right after it.
    const QList<Job> jobs = CreateArgsList(inputs, options);

    QVERIFY(QFileInfo(folder.filePath("AVI_HQ")).isDir());
    QVERIFY(!QFileInfo::exists(folder.filePath("MPG_LQ")));
    for (const Job& job : jobs) {
        QVERIFY2(job.setupError.isEmpty(), qPrintable(job.setupError));
    }
    // With copy and HQ for each input, job 3 is the second kind of the second input: the HQ job of
    // b.mp4.
    QCOMPARE(jobs.at(3).output, folder.filePath("AVI_HQ/b_hq.avi"));
}

void JobTableTest::reportsSubDirectoryThatCannotBeCreated() {
    QTemporaryDir folder;
    // A plain file of the default HQ folder name makes creating that folder fail without depending
    // on access rights.
    QFile blocker(folder.filePath("AVI_HQ"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should go
    blocker.close();
    JobOptions options;
    options.generateHQ = true;
    options.generateLQ = true;
    options.subDirectoryHQ = true;
    options.subDirectoryLQ = true;

    const QList<Job> jobs =
        CreateArgsList({folder.filePath("a.mp4"), folder.filePath("b.mp4")}, options);

    // Every input of the folder is told, not only the first one.
    for (const int hq : {1, 4}) {
        // Three kinds per input put a job at 3 * input + kind, so the HQ jobs are 1 and 4. The
        // message has to name the folder that could not be made.
        QVERIFY(jobs.at(hq).setupError.contains(folder.filePath("AVI_HQ")));
    }
    // These are the copy and LQ jobs of both inputs. A failed HQ folder must not stop the jobs
    // that do not write into it.
    for (const int ok : {0, 2, 3, 5}) {
        QVERIFY2(jobs.at(ok).setupError.isEmpty(), qPrintable(jobs.at(ok).setupError));
    }
    QVERIFY(QFileInfo(folder.filePath("MPG_LQ")).isDir());
}

void JobTableTest::usesTheTypedSubDirectoryNames() {
    QTemporaryDir folder;
    JobOptions options;
    // Without the copy, HQ is job 0 and LQ is job 1.
    options.generateCopy = false;
    options.generateHQ = true;
    options.generateLQ = true;
    options.subDirectoryHQ = true;
    options.subDirectoryLQ = true;
    options.subDirectoryNameHQ = "Lossless";
    // The trailing slash must not end up doubled: the expected output is Proxies/a_LQ.MPG.
    options.subDirectoryNameLQ = "Proxies/"; // as the field shows it

    const QList<Job> jobs = CreateArgsList({folder.filePath("a.MP4")}, options);

    QCOMPARE(jobs.at(0).output, folder.filePath("Lossless/a_HQ.AVI"));
    QCOMPARE(jobs.at(1).output, folder.filePath("Proxies/a_LQ.MPG"));
    QVERIFY(QFileInfo(folder.filePath("Lossless")).isDir());
    QVERIFY(QFileInfo(folder.filePath("Proxies")).isDir());
    // A typed name replaces the default one, so the default folder must not appear as well.
    QVERIFY(!QFileInfo::exists(folder.filePath("AVI_HQ")));
}

// The engine never trusts its caller with a name: "../x" would write beside the folder.
void JobTableTest::refusesSubDirectoryNamesOutsideTheFolder() {
    QTemporaryDir parent;
    // The input folder lies one level below the temporary folder, so that anything made by
    // climbing out with ../ would turn up next to it, where the test can see it.
    QVERIFY(QDir(parent.path()).mkdir("in"));
    JobOptions options;
    options.generateHQ = true;
    options.subDirectoryHQ = true;
    options.subDirectoryNameHQ = "../escaped";

    const QList<Job> jobs = CreateArgsList({parent.filePath("in/a.mp4")}, options);

    // A refused job stays in the list and carries its reason in setupError, so the indexes of the
    // others do not shift. The copy at index 0 uses no sub-folder and is unaffected.
    QCOMPARE(jobs.size(), 2);
    QVERIFY(jobs.at(0).setupError.isEmpty());
    QVERIFY2(jobs.at(1).setupError.contains("HQ sub-folder name"),
             qPrintable(jobs.at(1).setupError));
    // Two places are searched: the parent must still hold nothing but "in", and below, "in" itself
    // must be empty, so no folder was made under another name either.
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"in"});
    QVERIFY(QDir(parent.filePath("in")).isEmpty());
}

// In every row the earlier writer of the shared output is the first input.
void JobTableTest::refusesOutputSharedByDifferentInputs_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<JobOptions>("options");
    // These are positions in the flat job list, not in the list of inputs. The two agree only
    // where each input gives a single job.
    QTest::addColumn<QList<int>>("refusedJobs");
    QTest::addColumn<QString>("sharedOutput");
    JobOptions plainAndHQ;
    plainAndHQ.generateHQ = true;
    // Mixed-case .Mp4 and .mP4 get the lower-case .avi just as .mp4 does. All three inputs
    // therefore meet at /v/a.avi; job 0 keeps it, and jobs 1 and 2 are refused.
    QTest::newRow("extension in another letter case")
        << QStringList{"/v/a.mp4", "/v/a.Mp4", "/v/a.mP4"} << JobOptions{} << QList<int>{1, 2}
        << "/v/a.avi";
    // The jobs write a.avi, a_hq.avi, a_hq.avi and a_hq_hq.avi in that order. Job 2, the plain
    // copy of a_hq.mp4, meets the HQ output of a.mp4 from job 1 and is the one refused.
    QTest::newRow("HQ of one, plain of the other")
        << QStringList{"/v/a.mp4", "/v/a_hq.mp4"} << plainAndHQ << QList<int>{2} << "/v/a_hq.avi";
    // X.MP4.MP4 has both of its .MP4 parts replaced and becomes X.AVI.AVI, which is also what
    // X.AVI.MP4 gives.
    QTest::newRow("every .MP4 in the name replaced")
        << QStringList{"/v/X.AVI.MP4", "/v/X.MP4.MP4"} << JobOptions{} << QList<int>{1}
        << "/v/X.AVI.AVI";
    // A clash counts only between different inputs. The same clip listed twice would write the
    // same content, so neither job is refused.
    QTest::newRow("same input listed twice")
        << QStringList{"/v/a.mp4", "/v/a.mp4"} << plainAndHQ << QList<int>{} << QString();
    // Inputs are compared as paths, not as text: /v/./a.mp4 is the same file as /v/a.mp4.
    QTest::newRow("same input, another spelling")
        << QStringList{"/v/a.mp4", "/v/./a.mp4"} << JobOptions{} << QList<int>{} << QString();
    QTest::newRow("same name in other folders")
        << QStringList{"/v/a.mp4", "/w/a.mp4"} << JobOptions{} << QList<int>{} << QString();
}

void JobTableTest::refusesOutputSharedByDifferentInputs() {
    QFETCH(QStringList, inputs);
    QFETCH(JobOptions, options);
    QFETCH(QList<int>, refusedJobs);
    QFETCH(QString, sharedOutput);

    const QList<Job> jobs = CreateArgsList(inputs, options);

    for (int i = 0; i < int(jobs.size()); ++i) {
        const Job& job = jobs.at(i);
        // Jobs that a row does not list must be free of errors, so a row with an empty list checks
        // that nothing at all is refused.
        if (!refusedJobs.contains(i)) {
            QVERIFY2(job.setupError.isEmpty(), qPrintable(job.setupError));
            continue;
        }
        // The output path stays filled in on a refused job.
        QCOMPARE(job.output, sharedOutput);
        QCOMPARE(job.setupError,
                 QString("\"%1\" and \"%2\" both give \"%3\"; only the first is converted to it")
                     .arg(inputs.first(), job.input, sharedOutput));
    }
}

// The same folder reached through a symbolic link is the same folder.
void JobTableTest::comparesOutputFoldersByRealPath() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("real"));
    // No clips are created, only the folder and the link to it. The test thus asks for the folder
    // to be resolved even while the files in it do not exist.
    QVERIFY(QFile::link(folder.filePath("real"), folder.filePath("link")));

    // The names a.mp4 and a.Mp4 are two different inputs. Their outputs, real/a.avi and
    // link/a.avi, differ as text but are one file on disk, so the second job has to be refused.
    const QList<Job> twoInputs = CreateArgsList(
        {folder.filePath("real/a.mp4"), folder.filePath("link/a.Mp4")}, JobOptions{});
    // Here both paths lead to one and the same clip, so there is no clash and no error.
    const QList<Job> oneInput = CreateArgsList(
        {folder.filePath("real/a.mp4"), folder.filePath("link/a.mp4")}, JobOptions{});

    // The message gives the output as the refused job spells it, through the link, and not the
    // resolved path.
    QVERIFY(twoInputs.at(1).setupError.contains(folder.filePath("link/a.avi")));
    QVERIFY(oneInput.at(1).setupError.isEmpty());
}

// The index is the position in the input list, not the identity of the path: /v/1.mp4 listed twice
// gets 0 and then 1, each number repeated for its three kinds.
void JobTableTest::numbersEachJobWithItsInput() {
    JobOptions all;
    all.generateHQ = true;
    all.generateLQ = true;
    QList<int> indexes;
    for (const Job& job : CreateArgsList({"/v/1.mp4", "/v/1.mp4", "/v/2.mp4"}, all)) {
        indexes << job.inputIndex;
    }
    QCOMPARE(indexes, (QList<int>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
}

// With this naming the output keeps the clip's name without the _lq tag; only the extension
// changes, in the letter case of the original.
void JobTableTest::namesProxiesAsTheirClips_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("output");

    QTest::newRow("DNxHR LB") << "/v/trip.mp4"
                              << "dnxhr-lb"
                              << "/v/Proxy/trip.mov";
    QTest::newRow("upper case") << "/v/TRIP.MP4"
                                << "prores-proxy"
                                << "/v/Proxy/TRIP.MOV";
    QTest::newRow("MPEG-1") << "/v/trip.mp4"
                            << "mpeg1"
                            << "/v/Proxy/trip.mpg";
    // Only the last extension is exchanged: a.b.mp4 becomes a.b.mov, so the earlier dot stays part
    // of the name.
    QTest::newRow("several dots") << "/v/a.b.mp4"
                                  << "dnxhr-lb"
                                  << "/v/Proxy/a.b.mov";
}

// The name goes with the LQ sub-folder, ticked or not: beside the clip it would be its twin.
void JobTableTest::namesProxiesAsTheirClips() {
    QFETCH(QString, input);
    QFETCH(QString, format);
    JobOptions options = onlyKind(JobKind::LQ);
    options.formatLQ = format;
    options.proxyNamedAsClip = true;
    options.subDirectoryNameLQ = "Proxy/";
    // The output path alone is compared. Whether /v/Proxy could be made is not looked at, so the
    // result does not depend on /v existing.
    QTEST(CreateArgsList({input}, options).first().output, "output");
}

void JobTableTest::placesOutputsUnderTheOutputFolder_data() {
    QTest::addColumn<QString>("input");
    // The folder the user added, of which the last part becomes the top folder below the output
    // folder. With /media/CARD1 added, /media/CARD1/DCIM/clip.mp4 goes to CARD1/DCIM. Empty means
    // that the file was added by itself.
    QTest::addColumn<QString>("addedFolder");
    QTest::addColumn<bool>("subDirectories");
    QTest::addColumn<QStringList>("outputs"); // below the output folder

    QTest::newRow("the card's tree kept")
        << "/media/CARD1/DCIM/100MEDIA/C0001.MP4"
        << "/media/CARD1" << false
        << QStringList{"CARD1/DCIM/100MEDIA/C0001.AVI", "CARD1/DCIM/100MEDIA/C0001_HQ.AVI",
                       "CARD1/DCIM/100MEDIA/C0001_LQ.MPG"};
    // The kind's sub-folder comes innermost, after the clip's own folders: CARD1/DCIM/AVI_HQ, not
    // AVI_HQ/CARD1/DCIM.
    QTest::newRow("sub-folders inside")
        << "/media/CARD1/DCIM/C0001.mp4"
        << "/media/CARD1" << true
        << QStringList{"CARD1/DCIM/C0001.avi", "CARD1/DCIM/AVI_HQ/C0001_hq.avi",
                       "CARD1/DCIM/MPG_LQ/C0001_lq.mpg"};
    QTest::newRow("a file in the added folder itself")
        << "/media/CARD1/clip.mp4"
        << "/media/CARD1" << false
        << QStringList{"CARD1/clip.avi", "CARD1/clip_hq.avi", "CARD1/clip_lq.mpg"};
    // With no added folder there is no tree to keep, so the outputs land directly in the output
    // folder.
    QTest::newRow("a file added on its own")
        << "/media/CARD1/DCIM/clip.mp4"
        << "" << false << QStringList{"clip.avi", "clip_hq.avi", "clip_lq.mpg"};
}

// The inputs need not exist and are never touched: only folders under the output folder are
// made.
void JobTableTest::placesOutputsUnderTheOutputFolder() {
    QFETCH(QString, input);
    QFETCH(QString, addedFolder);
    QFETCH(bool, subDirectories);
    QFETCH(QStringList, outputs);
    QTemporaryDir folder;
    JobOptions options = outputKinds(true, true, true);
    options.subDirectoryHQ = options.subDirectoryLQ = subDirectories;
    // This folder does not exist yet; CreateArgsList has to make it along with the tree below it.
    options.outputDirectory = folder.filePath("out");

    const QList<Job> jobs = CreateArgsList({InputFile(input, addedFolder)}, options);

    QStringList written;
    for (const Job& job : jobs) {
        QVERIFY2(job.setupError.isEmpty(), qPrintable(job.setupError));
        QCOMPARE(job.input, input);
        // The folder that will hold the output must already be there when the job list is
        // returned.
        QVERIFY(QFileInfo(QFileInfo(job.output).path()).isDir());
        // Cutting off the temporary folder, whose name changes from run to run, lets the rows hold
        // fixed paths.
        written << QDir(options.outputDirectory).relativeFilePath(job.output);
    }
    QCOMPARE(written, outputs);
    QVERIFY(!QFileInfo::exists(QFileInfo(input).path()));
}

// The added folder's name keeps apart clips that cameras number alike: both cards hold
// DCIM/C0001.MP4, yet one goes to CARD1 and the other to CARD2. Only the last part of the added
// path counts, so /mnt/CARD1 falls together with /media/CARD1.
void JobTableTest::keepsCardsApartUnderTheOutputFolder() {
    QTemporaryDir folder;
    JobOptions options;
    options.outputDirectory = folder.path();
    const QList<Job> jobs =
        CreateArgsList({InputFile("/media/CARD1/DCIM/C0001.MP4", "/media/CARD1"),
                        InputFile("/media/CARD2/DCIM/C0001.MP4", "/media/CARD2"),
                        InputFile("/mnt/CARD1/DCIM/C0001.MP4", "/mnt/CARD1")},
                       options);

    // Default options give one job per input, so job and input indexes are the same here.
    QVERIFY(jobs.at(0).setupError.isEmpty());
    QVERIFY(jobs.at(1).setupError.isEmpty());
    // Two added folders of one name meet in one folder: the later one is refused.
    QVERIFY2(jobs.at(2).setupError.contains("/media/CARD1/DCIM/C0001.MP4"),
             qPrintable(jobs.at(2).setupError));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included because the
// class with Q_OBJECT is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(JobTableTest)
#include "JobTableTest.moc"
