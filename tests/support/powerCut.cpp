/*
 * Tracks, beside each real system call the durable file services make in a watched folder, a model
 * of what the disk surely holds and what is only pending, then expands that model into the states
 * a power cut could leave. PowerCutDisk installs itself as the system calls. open and mkstemp tie
 * descriptors to model files. write and ftruncate queue unflushed data, and rename and unlink
 * queue name changes. Each fsync or fdatasync first snapshots the model as a Point and, on
 * success, moves the pending work to the synced side. StatesAt, Flushed and Everything run a
 * StateBuilder over a Point, which pairs subsets of the name changes with each file's data choices
 * to produce CrashStates.
 */
#include "support/powerCut.h"

#ifdef Q_OS_UNIX

#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <set>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

using Names = std::map<QString, size_t>;

// Replays one write on content. A truncate sets the size to its offset, cutting or zero-extending.
// A data write zero-fills any gap up to its end, then copies its bytes: with 4 bytes of content, 3
// bytes at offset 6 give end 9, append 5 zeros and fill bytes 6 to 8.
void Apply(QByteArray &content, const DiskModel::Write &w)
{
    // A truncate's target size is its offset; a data write's is the byte just after its last.
    const qint64 end = w.truncate ? w.offset : w.offset + w.bytes.size();
    if (w.truncate && content.size() > end)
        content.truncate(end);
    if (content.size() < end)
        content.append(QByteArray(end - content.size(), '\0'));
    if (!w.truncate)
        std::memcpy(content.data() + w.offset, w.bytes.constData(), size_t(w.bytes.size()));
}

// Create binds the name to the file, replacing any earlier binding; Rename binds the new name,
// then drops the old; Unlink only drops.
void Apply(Names &names, const DiskModel::NameChange &c)
{
    if (c.kind == DiskModel::NameChange::Create) {
        names[c.name] = c.file;
        return;
    }
    // A rename onto a name already in use takes that name over, as rename(2) replaces its target.
    if (c.kind == DiskModel::NameChange::Rename)
        names[c.to] = c.file;
    // The old name goes only if it still is this file's.
    if (const auto it = names.find(c.name); it != names.end() && it->second == c.file)
        names.erase(it);
}

// Content as if every unflushed write had reached the disk; a successful flush makes this the new
// synced content.
QByteArray AllWritten(const DiskModel::File &f)
{
    QByteArray content = f.synced;
    for (const DiskModel::Write &w : f.unsynced)
        Apply(content, w);
    return content;
}

// How much of a file's unflushed writes reached the disk: the first `whole`
// of them, and of the next one half, or only the length it added.
struct DataChoice {
    enum Tail { None, Half, Length };
    size_t whole = 0;
    Tail tail = None;
};

// When tail is not None, whole must be below the count of unflushed writes, which ChoicesOf
// guarantees. Half keeps the first half of the next write's bytes, so 7 bytes keep 3.
QByteArray Content(const DiskModel::File &f, DataChoice choice)
{
    QByteArray content = f.synced;
    for (size_t i = 0; i < choice.whole; ++i)
        Apply(content, f.unsynced[i]);
    if (choice.tail == DataChoice::None)
        return content;
    DiskModel::Write next = f.unsynced[choice.whole];
    if (choice.tail == DataChoice::Half) {
        next.bytes.truncate(next.bytes.size() / 2);
        Apply(content, next);
    } else {
        // ChoicesOf offers Length only for a write that grew the file past this same prefix, so
        // end exceeds content.size() and the zero count is positive.
        const qint64 end = next.offset + next.bytes.size();
        content.append(QByteArray(end - content.size(), '\0'));
    }
    return content;
}

// Each prefix of i writes is a None choice, for i from 0 through all of them, so the last entry is
// always "every write". A data write adds Half when it has at least two bytes, and Length when it
// grows the file. One 10-byte append to a 4-byte file gives {0,None}, {0,Half}, {0,Length},
// {1,None}.
std::vector<DataChoice> ChoicesOf(const DiskModel::File &f)
{
    std::vector<DataChoice> choices;
    QByteArray content = f.synced;
    for (size_t i = 0; i <= f.unsynced.size(); ++i) {
        choices.push_back({ i, DataChoice::None });
        if (i == f.unsynced.size())
            break;
        const DiskModel::Write &w = f.unsynced[i];
        if (!w.truncate && w.bytes.size() >= 2)
            choices.push_back({ i, DataChoice::Half });
        if (!w.truncate && w.offset + w.bytes.size() > content.size())
            choices.push_back({ i, DataChoice::Length });
        // content follows the prefix, so Length is judged against the size just before write i.
        Apply(content, w);
    }
    return choices;
}

// Text for one name change in a state's how message.
QString Describe(const DiskModel::NameChange &c)
{
    switch (c.kind) {
    case DiskModel::NameChange::Create:
        return u"create "_s + c.name;
    case DiskModel::NameChange::Rename:
        return u"rename "_s + c.name + u" → "_s + c.to;
    case DiskModel::NameChange::Unlink:
        break;
    }
    return u"remove "_s + c.name;
}

// Builds states of one point from the choices made for its names and files.
class StateBuilder {
public:
    // Gathers every file bound to a name in the synced folder or in a pending change. Only those
    // with unflushed writes get choices, kept in ascending file index because the set is ordered.
    explicit StateBuilder(const PowerCutDisk::Point &point)
        : m_point(point)
        , m_disk(point.disk)
    {
        std::set<size_t> named;
        for (const auto &[name, file] : m_disk.synced)
            named.insert(file);
        for (const DiskModel::NameChange &c : m_disk.unsynced)
            named.insert(c.file);
        for (size_t file : named) {
            if (!m_disk.files[file].unsynced.empty()) {
                m_files.push_back(file);
                m_choices.push_back(ChoicesOf(m_disk.files[file]));
            }
        }
    }

    size_t nameChanges() const { return m_disk.unsynced.size(); }
    const std::vector<std::vector<DataChoice>> &choices() const { return m_choices; }

    // keep: which unflushed name changes reached the disk; pick: the choice
    // for each file with unflushed writes.
    CrashState build(const std::vector<bool> &keep, const std::vector<size_t> &pick) const
    {
        // keep must hold one flag per pending name change and pick one index per entry of
        // choices(). Kept changes are applied to the synced names in their order. Files whose
        // names are all lost do not appear in the state.
        CrashState state;
        Names names = m_disk.synced;
        QStringList kept;
        QStringList lost;
        for (size_t i = 0; i < m_disk.unsynced.size(); ++i) {
            if (keep[i])
                Apply(names, m_disk.unsynced[i]);
            (keep[i] ? kept : lost).append(Describe(m_disk.unsynced[i]));
        }
        // File index to its chosen data; a named file absent here has no unflushed writes.
        std::map<size_t, DataChoice> data;
        QStringList how;
        for (size_t d = 0; d < m_files.size(); ++d) {
            const DataChoice choice = m_choices[d][pick[d]];
            data[m_files[d]] = choice;
            how.append(
                u"%1: %2 of %3 unflushed writes%4"_s.arg(label(m_files[d]))
                    .arg(choice.whole)
                    .arg(m_disk.files[m_files[d]].unsynced.size())
                    .arg(choice.tail == DataChoice::Half        ? u", and half of the next"_s
                            : choice.tail == DataChoice::Length ? u", and the next one's length as zeros"_s
                                                                : QString()));
        }
        if (!kept.isEmpty())
            how.append(u"names on the disk: "_s + kept.join(u", "_s));
        if (!lost.isEmpty())
            how.append(u"names lost: "_s + lost.join(u", "_s));
        // An empty DataChoice means no writes and no tail, so such a file holds its synced
        // content.
        for (const auto &[name, file] : names) {
            const auto it = data.find(file);
            state.files[name] = it == data.end() ? Content(m_disk.files[file], {})
                                                 : Content(m_disk.files[file], it->second);
        }
        // The message reads like the point's words followed by the choices in parentheses, for
        // example "#2 fsync of the folder (names lost: create a)".
        state.how
            = m_point.what + u" ("_s + (how.isEmpty() ? u"nothing unflushed"_s : how.join(u"; "_s)) + u")"_s;
        return state;
    }

private:
    // A file's name as the work would have left it.
    QString label(size_t file) const
    {
        // Applies every pending change to find the final name. A file whose only name a pending
        // change later removed falls back to the name it carried in a change.
        Names names = m_disk.synced;
        for (const DiskModel::NameChange &c : m_disk.unsynced)
            Apply(names, c);
        for (const auto &[name, f] : names) {
            if (f == file)
                return name;
        }
        for (const DiskModel::NameChange &c : m_disk.unsynced) {
            if (c.file == file)
                return c.name;
        }
        return u"a file without a name"_s;
    }

    // The builder keeps references, so it must not outlive the Point; m_disk refers into
    // point.disk.
    const PowerCutDisk::Point &m_point;
    const DiskModel &m_disk;
    std::vector<size_t> m_files; // with unflushed writes
    std::vector<std::vector<DataChoice>> m_choices;
};

} // namespace

// Files are written only by name; nothing already in dir is removed.
void CrashState::materialise(const QString &dir) const
{
    for (const auto &[name, bytes] : files)
        WriteFile(dir + u'/' + name, bytes);
}

// Every file that entryInfoList lists, hidden ones included, counts as synced with its current
// bytes. Each gets one model file, indexed in listing order, and m_names starts equal to the
// synced names. The destructor removes the installation.
PowerCutDisk::PowerCutDisk(const QString &folder)
    : m_folder(QFileInfo(folder).canonicalFilePath())
{
    for (const QFileInfo &info : QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        m_disk.synced[info.fileName()] = m_disk.files.size();
        m_disk.files.push_back({ ReadFile(info.filePath()), {} });
    }
    m_names = m_disk.synced;
    platform::SetSystemCallsForTesting(this);
}

PowerCutDisk::~PowerCutDisk()
{
    platform::SetSystemCallsForTesting(nullptr);
}

void PowerCutDisk::addPoint(const QString &what)
{
    // Points are numbered from #1, and each keeps a copy of the model as it is now, with the
    // current mark.
    m_points.push_back({ u"#%1 %2"_s.arg(m_points.size() + 1).arg(what), m_mark, m_disk });
}

// The path is decoded and its parent canonicalised, so relative paths and symlinked parents still
// match m_folder.
QString PowerCutDisk::nameIn(const char *path) const
{
    const QFileInfo info(QFile::decodeName(path));
    // A folder within it (the copies of the data files) is not modelled.
    if (info.isDir() && !info.isSymLink())
        return {};
    return QFileInfo(info.absolutePath()).canonicalFilePath() == m_folder ? info.fileName() : QString();
}

bool PowerCutDisk::isFolder(const char *path) const
{
    return QFileInfo(QFile::decodeName(path)).canonicalFilePath() == m_folder;
}

// A new empty model file whose name is only pending until the folder's fsync.
size_t PowerCutDisk::newFile(const QString &name)
{
    const size_t file = m_disk.files.size();
    m_disk.files.emplace_back();
    changeName({ DiskModel::NameChange::Create, name, {}, file });
    return file;
}

void PowerCutDisk::changeName(const DiskModel::NameChange &change)
{
    m_disk.unsynced.push_back(change);
    Apply(m_names, change);
}

// The model's own work must not change the errno a failed call left.
int PowerCutDisk::open(const char *path, int flags, mode_t mode)
{
    const bool folder = isFolder(path);
    const QString name = folder ? QString() : nameIn(path);
    // The lookup runs before the real open, so an O_CREAT open of a new file finds it absent and
    // gets a new model file.
    const auto known = m_names.find(name);
    const int fd = SystemCalls::open(path, flags, mode);
    const int error = errno;
    if (fd >= 0 && folder) {
        m_handles[fd] = { true, 0, {} };
    } else if (fd >= 0 && !name.isEmpty()) {
        // An unknown name opened without O_CREAT is reported, yet still modelled as a new file so
        // later writes are tracked.
        if (known == m_names.end() && !(flags & O_CREAT))
            ADD_FAILURE() << "opened a file the disk model does not know: " << name.toStdString();
        m_handles[fd] = { false, known != m_names.end() ? known->second : newFile(name), name };
    }
    errno = error;
    return fd;
}

int PowerCutDisk::mkstemp(char *pathTemplate)
{
    // The real call fills in the template, so nameIn reads the generated name afterwards.
    const int fd = SystemCalls::mkstemp(pathTemplate);
    const int error = errno;
    if (const QString name = nameIn(pathTemplate); fd >= 0 && !name.isEmpty())
        m_handles[fd] = { false, newFile(name), name };
    errno = error;
    return fd;
}

ssize_t PowerCutDisk::write(int fd, const void *bytes, size_t count)
{
    const auto h = m_handles.find(fd);
    // Descriptors the model does not know, and folder descriptors, go straight through unrecorded.
    if (h == m_handles.end() || h->second.folder)
        return SystemCalls::write(fd, bytes, count);
    // The position is read before writing, so the recorded write carries the offset it landed at.
    // A short write records only the n bytes written, and a failed or empty write records nothing.
    const off_t at = SystemCalls::lseek(fd, 0, SEEK_CUR);
    const ssize_t n = SystemCalls::write(fd, bytes, count);
    const int error = errno;
    if (n > 0)
        m_disk.files[h->second.file].unsynced.push_back(
            { at, QByteArray(static_cast<const char *>(bytes), n), false });
    errno = error;
    return n;
}

int PowerCutDisk::ftruncate(int fd, off_t size)
{
    const int rc = SystemCalls::ftruncate(fd, size);
    const int error = errno;
    // Only a successful truncate of a modelled file is queued.
    if (const auto h = m_handles.find(fd); rc == 0 && h != m_handles.end() && !h->second.folder)
        m_disk.files[h->second.file].unsynced.push_back({ size, {}, true });
    errno = error;
    return rc;
}

int PowerCutDisk::fdatasync(int fd)
{
    return flush(fd, "fdatasync");
}

int PowerCutDisk::fsync(int fd)
{
    return flush(fd, "fsync");
}

// Both flush calls share this path, and call selects the real one. An unknown descriptor records
// no point. A folder fsync makes the current names synced; a file flush makes all its writes
// synced. A failed flush leaves the model as it was.
int PowerCutDisk::flush(int fd, const char *call)
{
    const bool data = std::strcmp(call, "fdatasync") == 0;
    const auto h = m_handles.find(fd);
    if (h == m_handles.end())
        return data ? SystemCalls::fdatasync(fd) : SystemCalls::fsync(fd);
    // The widest choice of states is just before the flush ends.
    addPoint(QString::fromLatin1(call) + u" "_s + (h->second.folder ? u"of the folder"_s : h->second.name));
    const int rc = data ? SystemCalls::fdatasync(fd) : SystemCalls::fsync(fd);
    const int error = errno;
    if (rc == 0 && h->second.folder) {
        m_disk.synced = m_names;
        m_disk.unsynced.clear();
    } else if (rc == 0) {
        DiskModel::File &f = m_disk.files[h->second.file];
        f.synced = AllWritten(f);
        f.unsynced.clear();
    }
    errno = error;
    return rc;
}

int PowerCutDisk::close(int fd)
{
    // The model file stays reachable by its name after its descriptor goes.
    m_handles.erase(fd);
    return SystemCalls::close(fd);
}

int PowerCutDisk::rename(const char *from, const char *to)
{
    // Names are taken before the call, since nameIn looks at the file system and from is gone
    // afterwards. A rename into or out of the folder, or from an unknown name, is reported rather
    // than modelled.
    const QString a = nameIn(from);
    const QString b = nameIn(to);
    const int rc = SystemCalls::rename(from, to);
    const int error = errno;
    if (rc == 0 && (!a.isEmpty() || !b.isEmpty())) {
        if (const auto it = m_names.find(a); it != m_names.end() && !b.isEmpty())
            changeName({ DiskModel::NameChange::Rename, a, b, it->second });
        else
            ADD_FAILURE() << "a rename the disk model cannot follow: " << from << " → " << to;
    }
    errno = error;
    return rc;
}

int PowerCutDisk::unlink(const char *path)
{
    // The name is taken before the file is removed, for the same reason as in rename.
    const QString name = nameIn(path);
    const int rc = SystemCalls::unlink(path);
    const int error = errno;
    if (rc == 0 && !name.isEmpty()) {
        if (const auto it = m_names.find(name); it != m_names.end())
            changeName({ DiskModel::NameChange::Unlink, name, {}, it->second });
        else
            ADD_FAILURE() << "removed a file the disk model does not know: " << path;
    }
    errno = error;
    return rc;
}

// The count is 2 to the power of the name changes times each file's choice count, held as a double
// to avoid overflow: 2 changes and one file with 4 choices give 16. States whose files match an
// earlier one are dropped, so fewer may return.
std::vector<CrashState> PowerCutDisk::StatesAt(const Point &point, size_t limit)
{
    const StateBuilder builder(point);
    const size_t changes = builder.nameChanges();
    const auto &choices = builder.choices();
    double combinations = std::ldexp(1.0, int(changes));
    for (const auto &c : choices)
        combinations *= double(c.size());

    std::vector<CrashState> states;
    std::set<std::map<QString, QByteArray>> seen;
    const auto add = [&](const std::vector<bool> &keep, const std::vector<size_t> &pick) {
        CrashState state = builder.build(keep, pick);
        if (seen.insert(state.files).second)
            states.push_back(std::move(state));
    };
    std::vector<bool> keep(changes, false);
    std::vector<size_t> pick(choices.size(), 0);
    // Each name-change digit flips; a 1 turning to 0 carries to the next, and only after all of
    // them wrap does pick advance with its own carry. With one change and two choices the order is
    // (0,0), (1,0), (0,1), (1,1), then return.
    if (combinations <= double(limit)) {
        // Every combination, counted like a number whose digits are the
        // name changes (0 or 1) and then each file's choice.
        for (;;) {
            add(keep, pick);
            size_t digit = 0;
            for (; digit < changes; ++digit) {
                keep[digit] = !keep[digit];
                if (keep[digit])
                    break;
            }
            if (digit < changes)
                continue;
            size_t d = 0;
            for (; d < choices.size(); ++d) {
                if (++pick[d] < choices[d].size())
                    break;
                pick[d] = 0;
            }
            if (d == choices.size())
                return states;
        }
    }
    // ChoicesOf always yields at least one choice, so size minus one indexes the all-writes
    // choice.
    std::vector<size_t> last(choices.size());
    for (size_t d = 0; d < choices.size(); ++d)
        last[d] = choices[d].size() - 1;
    const std::vector<bool> none(changes, false);
    const std::vector<bool> all(changes, true);
    // The four extremes: flushed only, everything, and each name set paired with the other data
    // set.
    add(none, pick);
    add(all, last);
    add(all, pick);
    add(none, last);
    // A fixed seed: a failure found once is found on every run.
    std::mt19937_64 random(20240611);
    // Draws are capped at four times the limit because duplicates can keep the count below it.
    for (size_t draw = 0; draw < 4 * limit && states.size() < limit; ++draw) {
        for (size_t i = 0; i < changes; ++i)
            keep[i] = random() & 1;
        for (size_t d = 0; d < choices.size(); ++d)
            pick[d] = size_t(random() % choices[d].size());
        add(keep, pick);
    }
    return states;
}

// No kept change and choice 0 for each file: only what was flushed.
CrashState PowerCutDisk::Flushed(const Point &point)
{
    const StateBuilder builder(point);
    return builder.build(
        std::vector<bool>(builder.nameChanges(), false), std::vector<size_t>(builder.choices().size(), 0));
}

// Every change kept and each file's last choice, which replays all its writes.
CrashState PowerCutDisk::Everything(const Point &point)
{
    const StateBuilder builder(point);
    std::vector<size_t> last;
    for (const auto &c : builder.choices())
        last.push_back(c.size() - 1);
    return builder.build(std::vector<bool>(builder.nameChanges(), true), last);
}

} // namespace testsupport

#endif
