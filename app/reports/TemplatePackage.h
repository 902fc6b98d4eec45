#pragma once

#include <QBuffer>
#include <QTemporaryFile>

#include <memory>

class QZipReader;

// The opened template of one Word report run. Without a reader no template could be
// opened. The members are released in reverse order: the reader first, then the
// in-memory package and the temporary copy, which removes itself from disk.
class TemplatePackage
{
public:
    TemplatePackage();
    ~TemplatePackage();
    TemplatePackage(const TemplatePackage &) = delete;
    TemplatePackage &operator=(const TemplatePackage &) = delete;

    // The embedded template copied out to a file; created on disk only when used.
    QTemporaryFile tempCopy;
    // A template from the "doctemplates" folder, read once and checked in memory, so
    // the file cannot change between the check and its use.
    QBuffer externalCopy;
    std::unique_ptr<QZipReader> reader;
};
