/*
 * Provides hidapi's entry points over an in-memory set of simulated instruments, so code written
 * for hidapi talks to these instead of to hardware. One Simulator, guarded by a single mutex,
 * holds the instruments. The hidsim functions let a test attach, unplug and configure them, and
 * each change wakes reads waiting on the condition variable. hid_write parses the command code,
 * logs it and queues the reply built from the instrument's state on the writing handle;
 * hid_read_timeout hands out queued replies and waits when none is ready. Unplugging bumps a
 * generation counter, and every handle opened before that fails from then on.
 */
#include "HidSimulator.h"

#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

namespace hidsim
{
namespace
{
// Reported in every enumeration entry and matched against the vendor filter of hid_enumerate.
constexpr uint16_t kVendorId = 0x0483;
// Reads that block without a time-out give up after this long, so a test never hangs.
constexpr int kBlockingReadLimitMs = 10000;

// One instrument: its protocol state plus the faults a test can inject. replyLength 0 means
// replies are not cut, writeZeros counts the writes still to return 0, and script holds one step
// per coming read.
struct SimDevice
{
    SimDevice(DeviceId id_, Family family, std::string path_) : id(id_), state(family), path(std::move(path_)) {}

    DeviceId id;
    InstrumentState state;
    std::string path;
    bool plugged = true;
    int generation = 0; // bumped at each unplug: handles of an earlier generation are dead

    bool silent = false;
    std::set<uint16_t> unanswered;
    bool wrongCode = false;
    int replyLength = 0;
    int writeZeros = 0;
    bool openFails = false;
    std::deque<ReadStep> script;

    Activity activity;
    int openHandles = 0;
};

struct Simulator
{
    std::mutex mutex;
    std::condition_variable changed; // any change a waiting read may care about
    std::vector<std::shared_ptr<SimDevice>> devices; // in attach order
    int nextPath = 0;
    // A negative value means reads wait as long as asked, up to kBlockingReadLimitMs.
    int readWaitLimitMs = -1;
    LibraryActivity library;
    std::string requestLog; // a file that gets one line per request received, or empty
};

// The hook is not cleared by Reset and the once flag is never re-armed, so it runs at most once
// per process.
void (*g_firstUseHook)() = nullptr;
std::once_flag g_firstUse;

// Runs the first-use hook, outside the simulator's lock (it attaches instruments).
void FirstUse()
{
    // Callers invoke this before taking the lock, since the hook attaches instruments and Attach
    // locks the same non-recursive mutex.
    std::call_once(g_firstUse, [] {
        if (g_firstUseHook)
            g_firstUseHook();
    });
}

Simulator& Sim()
{
    static Simulator* simulator = new Simulator(); // never destroyed: handles may outlive main
    return *simulator;
}

// Looks up an attached (or detached) instrument; the caller holds the lock.
SimDevice& DeviceOf(DeviceId id)
{
    // Detached instruments stay in the list, so they are still found; only Reset removes them.
    for (auto& device : Sim().devices)
    {
        if (device->id == id)
            return *device;
    }
    // Every unknown id, including those of instruments dropped by Reset, shares this one record,
    // so changes to them are absorbed and queries on them read its values.
    static SimDevice nowhere(-1, Family::Zelk, std::string());
    return nowhere; // unknown ids change nothing that matters
}

template <typename Change>
void Modify(DeviceId id, Change change)
{
    Simulator& sim = Sim();
    {
        std::lock_guard<std::mutex> lock(sim.mutex);
        change(DeviceOf(id));
    }
    // Notifying after the lock is released lets woken readers take the mutex at once; notify_all
    // is used because several handles may be waiting.
    sim.changed.notify_all();
}

wchar_t* CopyWide(const wchar_t* text)
{
    const std::size_t length = std::wcslen(text);
    // Allocated with malloc so that hid_free_enumeration can release it with free; nullptr if
    // allocation fails.
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, text, length + 1);
    return copy;
}

} // namespace
} // namespace hidsim

// One open handle: the instrument it belongs to and its own queue of input reports.
struct hid_device_
{
    // The shared pointer keeps the instrument's record alive after Reset drops it from the list,
    // so Dead can still read it.
    std::shared_ptr<hidsim::SimDevice> device;
    // The instrument's generation at open time; a later unplug makes the two differ.
    int generation = 0;
    std::deque<std::vector<uint8_t>> input;
    bool streaming = false; // a Vorn keeps sending force reports once asked for them

    bool Dead() const { return !device->plugged || generation != device->generation; }
};

namespace hidsim
{

void Reset()
{
    Simulator& sim = Sim();
    {
        std::lock_guard<std::mutex> lock(sim.mutex);
        // Each instrument is unplugged and bumped before being dropped, so handles still open
        // report dead instead of reaching a forgotten record.
        for (auto& device : sim.devices)
        {
            device->plugged = false;
            ++device->generation;
        }
        sim.devices.clear();
        sim.readWaitLimitMs = -1;
        sim.library = LibraryActivity();
        sim.requestLog.clear();
    }
    sim.changed.notify_all();
}

DeviceId Attach(Family family)
{
    Simulator& sim = Sim();
    std::lock_guard<std::mutex> lock(sim.mutex);
    // nextPath is never reset, so ids and paths keep rising across Reset: the first instrument
    // gets id 1 and path /dev/hidsim0, and the first one attached after a Reset continues the
    // count.
    const int number = sim.nextPath++;
    sim.devices.push_back(std::make_shared<SimDevice>(number + 1, family, "/dev/hidsim" + std::to_string(number)));
    return sim.devices.back()->id;
}

void Detach(DeviceId id)
{
    Modify(id, [](SimDevice& device) {
        device.plugged = false;
        ++device.generation;
    });
}

void Reattach(DeviceId id)
{
    // The instrument becomes visible to hid_enumerate and hid_open_path again, but handles opened
    // before the Detach stay dead because their generation is behind.
    Modify(id, [](SimDevice& device) { device.plugged = true; });
}

std::string PathOf(DeviceId id)
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    return DeviceOf(id).path;
}

void SetForce(DeviceId id, int channel, float value)
{
    // Channels outside 0 to 3 are ignored.
    if (channel < 0 || channel > 3)
        return;
    Modify(id, [&](SimDevice& device) { device.state.forces[channel] = value; });
}

void SetForces(DeviceId id, const std::array<float, 4>& values)
{
    Modify(id, [&](SimDevice& device) { device.state.forces = values; });
}

void SetVornSamples(DeviceId id, int channel, float base, const std::array<int16_t, 4>& deltas)
{
    if (channel < 0 || channel > 3)
        return;
    Modify(id, [&](SimDevice& device) {
        device.state.forces[channel] = base;
        device.state.deltas[channel] = deltas;
    });
}

void SetVornExtras(DeviceId id, int16_t auxiliary, float trailing)
{
    Modify(id, [&](SimDevice& device) {
        device.state.auxiliary = auxiliary;
        device.state.trailing = trailing;
    });
}

void SetUnitByte(DeviceId id, uint8_t unit)
{
    Modify(id, [&](SimDevice& device) { device.state.unitByte = unit; });
}

void SetModelCode(DeviceId id, uint8_t code)
{
    Modify(id, [&](SimDevice& device) { device.state.modelCode = code; });
}

void SetFirmwareVersion(DeviceId id, uint16_t version)
{
    Modify(id, [&](SimDevice& device) { device.state.firmwareVersion = version; });
}

void SetVersion(DeviceId id, uint16_t version)
{
    Modify(id, [&](SimDevice& device) { device.state.version = version; });
}

void SetIdentityText(DeviceId id, const std::array<char, 8>& text)
{
    Modify(id, [&](SimDevice& device) { device.state.text = text; });
}

void SetSilent(DeviceId id, bool silent)
{
    Modify(id, [&](SimDevice& device) { device.silent = silent; });
}

void SetUnanswered(DeviceId id, uint16_t code, bool unanswered)
{
    Modify(id, [&](SimDevice& device) {
        if (unanswered)
            device.unanswered.insert(code);
        else
            device.unanswered.erase(code);
    });
}

void SetWrongCode(DeviceId id, bool wrong)
{
    Modify(id, [&](SimDevice& device) { device.wrongCode = wrong; });
}

void SetReplyLength(DeviceId id, int length)
{
    // A negative length is clamped to 0, which lifts the limit.
    Modify(id, [&](SimDevice& device) { device.replyLength = std::max(0, length); });
}

void FailWrites(DeviceId id, int count)
{
    Modify(id, [&](SimDevice& device) { device.writeZeros = std::max(0, count); });
}

void SetOpenFails(DeviceId id, bool fails)
{
    Modify(id, [&](SimDevice& device) { device.openFails = fails; });
}

void ScriptReads(DeviceId id, const std::vector<ReadStep>& steps)
{
    // Replaces any steps not yet consumed.
    Modify(id, [&](SimDevice& device) { device.script.assign(steps.begin(), steps.end()); });
}

void SetReadWaitLimit(int milliseconds)
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().readWaitLimitMs = milliseconds;
}

void SetRequestLog(const std::string& path)
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().requestLog = path;
}

Activity GetActivity(DeviceId id)
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    return DeviceOf(id).activity;
}

int OpenHandleCount(DeviceId id)
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    return DeviceOf(id).openHandles;
}

void SetFirstUseHook(void (*hook)())
{
    g_firstUseHook = hook;
}

LibraryActivity GetLibraryActivity()
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    return Sim().library;
}

} // namespace hidsim

using hidsim::ReadStep;
using hidsim::Sim;

int hid_init(void)
{
    hidsim::FirstUse();
    std::lock_guard<std::mutex> lock(Sim().mutex);
    // Only counted; the call always succeeds.
    ++Sim().library.inits;
    return 0;
}

int hid_exit(void)
{
    std::lock_guard<std::mutex> lock(Sim().mutex);
    ++Sim().library.exits;
    return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    hidsim::FirstUse();
    auto& sim = Sim();
    std::lock_guard<std::mutex> lock(sim.mutex);
    ++sim.library.enumerations;
    // link always points at the last next field, so each entry is appended and the list keeps
    // attach order.
    hid_device_info* first = nullptr;
    hid_device_info** link = &first;
    for (const auto& device : sim.devices)
    {
        const uint16_t product = hidsim::ProductId(device->state.family);
        // A zero vendor or product id matches any, as in hidapi; unplugged instruments are left
        // out.
        if (!device->plugged || (vendor_id != 0 && vendor_id != hidsim::kVendorId) ||
            (product_id != 0 && product_id != product))
            continue;
        // calloc zeroes every field not set below, including next, which terminates the list. If
        // allocation fails, the entries built so far are returned.
        auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        if (!info)
            break;
        info->path = strdup(device->path.c_str());
        info->vendor_id = hidsim::kVendorId;
        info->product_id = product;
        info->serial_number = hidsim::CopyWide(L"0001");
        info->release_number = device->state.version;
        info->manufacturer_string = hidsim::CopyWide(L"Simulated");
        info->product_string = hidsim::CopyWide(L"Force instrument");
        info->usage_page = 0xFF00;
        info->usage = 1;
        info->interface_number = 0;
        info->bus_type = HID_API_BUS_USB;
        *link = info;
        link = &info->next;
    }
    return first;
}

void hid_free_enumeration(struct hid_device_info* devs)
{
    while (devs)
    {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

hid_device* hid_open_path(const char* path)
{
    if (!path)
        return nullptr;
    auto& sim = Sim();
    std::lock_guard<std::mutex> lock(sim.mutex);
    for (const auto& device : sim.devices)
    {
        if (device->path != path || !device->plugged)
            continue;
        // The attempt is counted before the failure check, so a refused open still shows in
        // openAttempts but not in opens.
        ++device->activity.openAttempts;
        if (device->openFails)
            return nullptr;
        auto* handle = new hid_device_();
        handle->device = device;
        handle->generation = device->generation;
        ++device->openHandles;
        ++device->activity.opens;
        return handle;
    }
    return nullptr;
}

void hid_close(hid_device* dev)
{
    if (!dev)
        return;
    {
        std::lock_guard<std::mutex> lock(Sim().mutex);
        // Counted even for a dead handle, so openHandles drops back after a Detach once the code
        // closes its handles.
        --dev->device->openHandles;
        ++dev->device->activity.closes;
    }
    delete dev;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    if (!dev || !data)
        return -1;
    auto& sim = Sim();
    {
        std::lock_guard<std::mutex> lock(sim.mutex);
        hidsim::SimDevice& device = *dev->device;
        // The write and its length are recorded before the checks, so writes to a dead handle and
        // zero-result writes still show in the activity.
        ++device.activity.writes;
        device.activity.writeLengths.push_back(static_cast<int>(length));
        if (dev->Dead())
            return -1;
        if (device.writeZeros > 0)
        {
            --device.writeZeros;
            return 0;
        }
        // An output report that is not the instrument's own (wrong id, no code) is ignored.
        if (length >= 3 && data[0] == 1)
        {
            // The command code is big-endian in bytes 1 and 2: {1, 0x70, 0x00} gives 0x7000.
            const uint16_t code = static_cast<uint16_t>((data[1] << 8) | data[2]);
            device.activity.requests.push_back(code);
            if (!sim.requestLog.empty())
            {
                char line[64];
                std::snprintf(line, sizeof line, "request %s 0x%04x\n", FamilyName(device.state.family), code);
                // The line is logged for every request received, even when the instrument then
                // stays silent or leaves it unanswered.
                std::ofstream(sim.requestLog, std::ios::app) << line << std::flush;
            }
            if (!device.silent && !device.unanswered.count(code))
            {
                std::vector<uint8_t> reply = hidsim::BuildReply(device.state, code);
                // The reply goes onto this handle's own queue, so another handle on the same
                // instrument never sees it.
                if (!reply.empty())
                    dev->input.push_back(std::move(reply));
                if (device.state.family == hidsim::Family::Vorn && code == hidsim::kVornStreamingCommand)
                    dev->streaming = true;
            }
        }
    }
    sim.changed.notify_all();
    // The full length is reported even for a report that was ignored.
    return static_cast<int>(length);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    if (!dev || !data)
        return -1;
    auto& sim = Sim();
    std::unique_lock<std::mutex> lock(sim.mutex);
    hidsim::SimDevice& device = *dev->device;
    // The read is recorded before the checks, with the length and time-out asked for.
    ++device.activity.reads;
    device.activity.readLengths.push_back(static_cast<int>(length));
    device.activity.readTimeouts.push_back(milliseconds);
    if (dev->Dead())
        return -1;

    ReadStep step = ReadStep::Normal;
    if (!device.script.empty())
    {
        // One step is consumed per read, including reads that then fail or time out.
        step = device.script.front();
        device.script.pop_front();
    }
    if (step == ReadStep::Error)
        return -1;

    // A silent instrument hides replies already queued without dropping them. A streaming handle
    // always has data, so its reads never wait.
    auto available = [&] { return !device.silent && (!dev->input.empty() || dev->streaming); };
    // A Timeout step never delivers: it waits the whole time, or until the handle dies, and
    // returns 0.
    const bool wantsReply = step != ReadStep::Timeout;
    if (!wantsReply || !available())
    {
        // A negative time-out, meaning block, becomes the 10-second limit, and the global limit
        // caps both: -1 with a limit of 50 waits 50 ms. A time-out of 0 checks once and returns at
        // once.
        int waitMs = milliseconds < 0 ? hidsim::kBlockingReadLimitMs : milliseconds;
        if (sim.readWaitLimitMs >= 0)
            waitMs = std::min(waitMs, sim.readWaitLimitMs);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        // The predicate is rechecked on every notification, so Detach, Reset or a new reply ends
        // the wait early.
        sim.changed.wait_until(lock, deadline, [&] { return dev->Dead() || (wantsReply && available()); });
        if (dev->Dead())
            return -1;
        if (!wantsReply || !available())
            return 0;
    }

    std::vector<uint8_t> reply;
    if (!dev->input.empty())
    {
        reply = std::move(dev->input.front());
        dev->input.pop_front();
    }
    else
    {
        // A streaming report is built fresh from the current state on each read, so force changes
        // made by a test appear in the next report.
        reply = hidsim::BuildReply(device.state, hidsim::kVornStreamingCommand);
    }
    if (step == ReadStep::WrongCode || device.wrongCode)
    {
        // The code in bytes 1 and 2 is raised by one, so a reply to 0x7000 arrives as 0x7001.
        const uint16_t other = static_cast<uint16_t>(((reply[1] << 8) | reply[2]) + 1);
        reply[1] = static_cast<uint8_t>(other >> 8);
        reply[2] = static_cast<uint8_t>(other & 0xFF);
    }
    // The reply is cut by the Short step to 3 bytes, then by replyLength, then by the caller's
    // buffer; the cut bytes are dropped with the rest of the reply.
    std::size_t size = reply.size();
    if (step == ReadStep::Short)
        size = std::min<std::size_t>(size, 3);
    if (device.replyLength > 0)
        size = std::min<std::size_t>(size, static_cast<std::size_t>(device.replyLength));
    size = std::min(size, length);
    std::memcpy(data, reply.data(), size);
    return static_cast<int>(size);
}
