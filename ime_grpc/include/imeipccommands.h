// The command set of the panel IPC: client names, commands, parameter keys and
// reply texts that the module and every panel program must agree on.
#pragma once

namespace imeipc {

// Client names (field clientname).
constexpr char kClientSymbolPad[] = "symbolpad";
constexpr char kClientHwr[] = "SpecificHwr";
constexpr char kClientThesaurus[] = "SpecificThesaurus";
constexpr char kClientQimpanel[] = "Qimpanel";
constexpr char kServerName[] = "kestime";  // the module's own name

// Control commands, handled by the server itself.
constexpr char kCmdLogin[] = "login";
constexpr char kCmdHeartbeat[] = "heartbeat";

// Commands of the panels.
constexpr char kCmdCommit[] = "commit";                    // symbolpad, SpecificHwr
constexpr char kCmdProcess[] = "process";                  // SpecificHwr
constexpr char kCmdFakeKey[] = "fakekey";                  // SpecificHwr
constexpr char kCmdWordAssociation[] = "wordAssociation";  // SpecificHwr
constexpr char kCmdAddRes[] = "addRes";                    // SpecificThesaurus
constexpr char kCmdDelRes[] = "delRes";                    // SpecificThesaurus
constexpr char kCmdImeSelect[] = "imeSelect";              // Qimpanel

// Parameter keys.
constexpr char kParamStr[] = "str";
constexpr char kParamRecogManner[] = "recogManner";
constexpr char kParamOnline[] = "online";
constexpr char kParamLeft[] = "left";
constexpr char kParamTop[] = "top";
constexpr char kParamRight[] = "right";
constexpr char kParamBottom[] = "bottom";
constexpr char kParamId[] = "id";
constexpr char kParamSelect[] = "select";
// A panel's own number for a request; the module hands it back in the reply.
constexpr char kParamRequest[] = "request";

// Parameter values.
constexpr char kRecogMannerSingle[] = "4096";
constexpr char kRecogMannerLine[] = "8193";
constexpr char kOnlineYes[] = "1";
constexpr char kSelectTrue[] = "true";
constexpr char kSelectFalse[] = "false";

// Key names of the handwriting panel's "commit" (synthetic keys).
constexpr char kFakeLeft[] = "fake_left";
constexpr char kFakeRight[] = "fake_right";
constexpr char kFakeUp[] = "fake_up";
constexpr char kFakeDown[] = "fake_down";
constexpr char kFakeBackspace[] = "fake_backspace";
constexpr char kFakeSpace[] = "fake_space";
constexpr char kFakeEnter[] = "fake_enter";

// Key names of "fakekey".
constexpr char kKeyLeft[] = "left";
constexpr char kKeyRight[] = "right";
constexpr char kKeyUp[] = "up";
constexpr char kKeyDown[] = "down";
constexpr char kKeyBackspace[] = "backspace";
constexpr char kKeySpace[] = "space";

// Reply texts.
constexpr char kErrSuccess[] = "success";
constexpr char kErrParseJson[] = "Failed to parse json string";
constexpr char kErrEmptyPoints[] = "Empty points";
constexpr char kErrProcess[] = "Failed to process";
constexpr char kErrWordAssociation[] = "Failed to WordAssociation";
constexpr char kErrGetUrl[] = "Failed to get url";
constexpr char kErrDownload[] = "Failed to download resource";
constexpr char kErrZipDecompress[] = "Failed to zipDecompress";
constexpr char kErrLoadRes[] = "Failed to load resource";
constexpr char kErrUnloadRes[] = "Failed to unload resource";

// Payload of an empty association reply.
constexpr char kEmptyResults[] = "{\"results\": []}";

// Result codes of the server's send and of the command replies.
constexpr int kRetOk = 0;
constexpr int kRetNoClient = 1;  // no stream registered under the client name
constexpr int kRetFailed = -1;

}  // namespace imeipc
