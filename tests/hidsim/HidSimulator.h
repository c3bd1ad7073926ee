#pragma once

#include "SimulatedInstrument.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A simulator of the hidapi C functions the program calls (hid_init, hid_exit, hid_enumerate,
// hid_free_enumeration, hid_open_path, hid_close, hid_write, hid_read_timeout). Tests link it in
// place of libhidapi; it also builds as a library to preload into the shipped program.
//
// Each attached instrument answers requests as its family does; every open handle has its own
// queue of input reports, as hidapi keeps one per open device. All functions here and the hid_*
// functions are thread-safe: the polling thread reads while a test changes forces or injects
// faults. A read on a silent instrument really waits for its time-out (see SetReadWaitLimit).
//
//     hidsim::Reset();
//     auto zelk = hidsim::Attach(hidsim::Family::Zelk);
//     hidsim::SetForces(zelk, {1.5f, 2.0f, 0.0f, -3.25f});
//     hidsim::FailWrites(zelk, 2);   // the next two hid_write calls return 0
//     hidsim::Detach(zelk);          // unplugged: reads and writes fail with -1
namespace hidsim
{

using DeviceId = int;

// One-shot outcomes of the next reads of an instrument, consumed one per hid_read_timeout on any
// of its handles; once they are used up the instrument behaves normally again.
enum class ReadStep
{
    Normal,    // whatever the instrument would do
    Timeout,   // nothing arrives: the read waits for its time-out and returns 0
    Error,     // the read fails with -1
    WrongCode, // a whole report arrives, but with another code than the request's
    Short,     // the reply arrives cut after its code (3 bytes)
};

// Calls the program made, for tests to check.
struct Activity
{
    int openAttempts = 0; // hid_open_path calls for its path while it was plugged in
    int opens = 0;        // successful ones
    int closes = 0;
    int writes = 0; // hid_write calls, including those that returned 0 or -1
    int reads = 0;  // hid_read_timeout calls
    std::vector<uint16_t> requests;  // command codes of the requests the instrument received
    std::vector<int> writeLengths;   // length of every hid_write call
    std::vector<int> readLengths;    // length asked for by every hid_read_timeout call
    std::vector<int> readTimeouts;   // time-out of every hid_read_timeout call, in ms
};

struct LibraryActivity
{
    int inits = 0;
    int exits = 0;
    int enumerations = 0;
};

// Removes every instrument, clears faults, counters and the read-wait limit.
void Reset();

// Plugs in a new instrument of the family; it is listed after those already attached, under a
// path of its own ("/dev/hidsimN").
DeviceId Attach(Family family);
// Unplugs it: it leaves the enumeration, cannot be opened, and its open handles fail with -1.
void Detach(DeviceId id);
// Plugs it back in under the same path; handles opened before the unplug stay dead.
void Reattach(DeviceId id);
std::string PathOf(DeviceId id);

// What the instrument reports.
void SetForce(DeviceId id, int channel, float value); // channel 0..3
void SetForces(DeviceId id, const std::array<float, 4>& values);
void SetVornSamples(DeviceId id, int channel, float base, const std::array<int16_t, 4>& deltas);
void SetVornExtras(DeviceId id, int16_t auxiliary, float trailing);
void SetUnitByte(DeviceId id, uint8_t unit);
void SetModelCode(DeviceId id, uint8_t code);
void SetFirmwareVersion(DeviceId id, uint16_t version);
void SetVersion(DeviceId id, uint16_t version);
void SetIdentityText(DeviceId id, const std::array<char, 8>& text);

// Faults.
void SetSilent(DeviceId id, bool silent);        // receives requests, never answers
void SetUnanswered(DeviceId id, uint16_t code, bool unanswered); // ignores one command
void SetWrongCode(DeviceId id, bool wrong);      // every reply carries another code
void SetReplyLength(DeviceId id, int length);    // every reply cut to length bytes (0: whole)
void FailWrites(DeviceId id, int count);         // the next count hid_write calls return 0
void SetOpenFails(DeviceId id, bool fails);      // hid_open_path returns NULL
void ScriptReads(DeviceId id, const std::vector<ReadStep>& steps);

// Caps every read wait at this many milliseconds (negative: no cap, the default). Reads that
// block without a time-out never wait longer than 10 s.
void SetReadWaitLimit(int milliseconds);
// Appends "request <family> 0x<code>" to the file for every request an instrument receives, as
// it receives it (empty: no log, the default), so that a script can act while a reply is awaited.
void SetRequestLog(const std::string& path);

Activity GetActivity(DeviceId id);
int OpenHandleCount(DeviceId id);
LibraryActivity GetLibraryActivity();

// Registers a function that runs once, at the first hid_init or hid_enumerate of the process.
void SetFirstUseHook(void (*hook)());

// Attaches instruments as the environment says (for the preloadable library):
//   VANTREL_HIDSIM_FAMILY  comma-separated families to attach: zelk, vorn, quib
//   VANTREL_HIDSIM_FORCES  up to four comma-separated forces, channel 1 first
//   VANTREL_HIDSIM_UNIT    mN (default) or g: the unit a Vorn reports
//   VANTREL_HIDSIM_MODEL   Quib model code: 0x14 (one channel) or 0x15 (two, the default)
//   VANTREL_HIDSIM_UNANSWERED  comma-separated command codes the instruments receive but never
//                          answer (0x7000: a Zelk that identifies itself, then stays silent)
//   VANTREL_HIDSIM_LOG     a file that gets a line for every request received (SetRequestLog)
// Returns the attached instruments; a value it cannot read is reported in errors and ignored.
std::vector<DeviceId> ConfigureFromEnvironment(std::vector<std::string>& errors);

} // namespace hidsim
