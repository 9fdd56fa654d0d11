/*
 * Extracts a package into a new private temporary folder by handing ReadPackage a FolderSink.
 * begin creates the folder. Each member is written through one reused file, which openMember opens
 * and closeMember closes. advance moves the progress bar by the stored bytes read.
 */
#include "extensions/package_extraction.h"

#include <QFile>

#include "core/folder_utils.h"
#include "extensions/package_reader.h"
#include "extensions/progress.h"
#include "platform/environment.h"

namespace {

const QString kFolderPrefix = QStringLiteral("quorvane-mxp");

class FolderSink : public PackageSink {
public:
    FolderSink(ExtractedPackage& result, Progress* progress, qint64 packageSize)
        : result_(result), progress_(progress) {
        // The bar counts in units small enough to fit its int range.
        while ((packageSize >> shift_) > 0x7FFFFFFF) ++shift_;
        if (progress_) progress_->SetRange(int(packageSize >> shift_));
    }

    bool begin(const QString& manifestName) override {
        result_.dir = OwnedFolder::create(Environment::tempFolder(), kFolderPrefix);
        if (!result_.dir) return false;
        result_.folder = Environment::withSlash(result_.dir->path());
        result_.manifestName = manifestName;
        return true;
    }

    QIODevice* openMember(const QString& path) override {
        const QString full = result_.folder + path;
        const qsizetype slash = full.lastIndexOf('/');
        if (!CreateFolderPath(full.left(slash))) return nullptr;
        // member_ serves every member in turn, so each openMember has to be matched by closeMember
        // before the next one.
        member_.setFileName(full);
        // Unbuffered, so a failed write shows where it happens.
        if (!member_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return nullptr;
        return &member_;
    }

    void closeMember() override { member_.close(); }

    void advance(quint64 storedBytes) override {
        const quint64 before = done_ >> shift_;
        done_ += storedBytes;
        // Steps only by whole units crossed: with shift 2, done_ going from 6 to 9 moves from unit
        // 1 to unit 2, which is one step.
        if (progress_ && (done_ >> shift_) > before) progress_->StepIt(int((done_ >> shift_) - before));
    }

private:
    ExtractedPackage& result_;
    Progress* progress_;
    QFile member_;
    int shift_ = 0;
    quint64 done_ = 0;
};

}  // namespace

PackageExtraction ExtractPackage(const QString& packagePath, Progress* progress) {
    QFile package(packagePath);
    PackageStatus status = PackageStatus::OpenFailed;
    ExtractedPackage result;
    if (package.open(QIODevice::ReadOnly)) {
        // The sink lives only in this block, so its reference to result is gone before result is
        // moved out.
        FolderSink sink(result, progress, package.size());
        status = ReadPackage(package, sink);
    }
    if (status == PackageStatus::Ok) return {std::move(result), {}};
    // On failure result is dropped, and its folder goes with it; Stopped gives an empty problem.
    return {std::nullopt, packageStatusMessage(status)};
}

int RemoveLeftExtractionFolders() { return RemoveLeftOwnedFolders(Environment::tempFolder(), kFolderPrefix); }
