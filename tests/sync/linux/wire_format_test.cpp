// The schema checked against Debian's protoc: our encoding decoded by protoc
// (raw, without the schema, and by the schema) and protoc's encoding decoded by
// our generated code.
// Linux's alone: protoc runs as a child process with pipes, which a Windows
// test has no way to start yet.
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "sync/tsync_pb.hpp"

namespace orvane::sync {
namespace {

const std::string kProtoDir = ORVANE_SOURCE_DIR "/proto";

// The message goes to protoc as bytes on standard input and comes back as text. A failed run is
// recorded with EXPECT, as ASSERT cannot be used in a function that returns a value, so the
// caller's comparison still runs on whatever was printed.
std::string decodeRaw(const google::protobuf::Message& m) {
  auto r = test::Run({"protoc", "--decode_raw"}, m.SerializeAsString());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// The type name comes from the message itself, for example pb.FileMeta, so the schema in kProtoDir
// must declare the same package and name.
std::string decode(const google::protobuf::Message& m) {
  auto r = test::Run({"protoc", "--decode=" + m.GetTypeName(), "-I", kProtoDir, "tsync.proto"},
                     m.SerializeAsString());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Goes the other way: `type` is the full name with its package, `text` is protobuf's text format,
// and the result is raw bytes that may contain zeros.
std::string encode(const std::string& type, const std::string& text) {
  auto r = test::Run({"protoc", "--encode=" + type, "-I", kProtoDir, "tsync.proto"}, text);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Parts may be negative. A part set to zero is not written at all, as the byte strings in the
// first test show.
pb::Version V(int major, int minor, int patch) {
  pb::Version v;
  v.set_major(major);
  v.set_minor(minor);
  v.set_patch(patch);
  return v;
}

TEST(WireFormat, VersionsAreZigzagAndKindIsFieldFour) {
  // Zigzag maps 0, -1, 1, -2, 2 to 0, 1, 2, 3, 4, so -1 takes one byte where a plain int32 would
  // take ten. The first byte is the field number shifted left by three, plus the wire type: field
  // 1 as a varint gives 0x08.
  EXPECT_EQ(V(-1, 0, 0).SerializeAsString(), std::string("\x08\x01", 2));
  EXPECT_EQ(V(1, 0, 0).SerializeAsString(), std::string("\x08\x02", 2));
  // The zero major leaves no bytes; 0x10 and 0x18 are fields 2 and 3, and -2 and 2 become 3 and 4.
  EXPECT_EQ(V(0, -2, 2).SerializeAsString(), std::string("\x10\x03\x18\x04", 4));

  pb::FileMeta meta;
  meta.set_kind(pb::FileMeta::Config);
  EXPECT_EQ(meta.SerializeAsString(), std::string("\x20\x01", 2));  // tag 4, varint
}

// Without a schema protoc sees only field numbers and wire types. It prints a length-delimited
// value as a nested message if the bytes happen to parse as one, and as a string otherwise, so
// sample strings must not be valid messages. "d", for instance, is 0x64, an end-group tag with no
// group open, and stays a string. Check this before changing a sample value.
TEST(WireFormat, FieldNumbersAsProtocSeesThemWithoutTheSchema) {
  pb::ModpackMeta meta;
  meta.mutable_modpack()->set_id("fabric-meadow");
  meta.set_name("Fabric Meadow");
  meta.set_description("d");
  meta.set_icon("i");
  meta.set_launcher(pb::ModpackMeta::Fabric);
  *meta.mutable_modpack_version() = V(0, 3, 2);
  *meta.mutable_minecraft_version() = V(1, 19, 4);
  *meta.mutable_loader_version() = V(-1, 14, 19);
  meta.set_hidden(true);
  meta.set_server_address("h:1");
  // Version parts appear still zigzagged: 0.3.2 prints as 6 and 4 with the zero major absent, and
  // -1.14.19 as 1, 28 and 38. Enums and booleans print as plain numbers.
  EXPECT_EQ(decodeRaw(meta),
            "1 {\n  1: \"fabric-meadow\"\n}\n2: \"Fabric Meadow\"\n3: \"d\"\n4: \"i\"\n5: 2\n"
            "6 {\n  2: 6\n  3: 4\n}\n7 {\n  1: 2\n  2: 38\n  3: 8\n}\n"
            "8 {\n  1: 1\n  2: 28\n  3: 38\n}\n9: 1\n10: \"h:1\"\n");

  pb::Manifest manifest;
  *manifest.mutable_modpack()->mutable_modpack()->mutable_id() = "m";
  auto* file = manifest.add_files();
  file->mutable_file()->set_modpack("m");
  file->mutable_file()->set_uri("config/a._CLIENT_.json");
  file->mutable_file()->set_sha1("AB");
  // Prints as 300 below, which shows a plain varint; a zigzag field would print 600.
  file->mutable_file()->set_size(300);
  file->set_kind(pb::FileMeta::Misc);
  EXPECT_EQ(decodeRaw(manifest),
            "1 {\n  1 {\n    1: \"m\"\n  }\n}\n2 {\n  1 {\n    1: \"m\"\n"
            "    2: \"config/a._CLIENT_.json\"\n    3: \"AB\"\n    4: 300\n  }\n  4: 2\n}\n");

  pb::ModpackList list;
  list.add_modpacks()->set_name("x");
  EXPECT_EQ(decodeRaw(list), "1 {\n  2: \"x\"\n}\n");

  pb::HasUpdateRequest hasReq;
  *hasReq.mutable_version() = V(0, 1, 86);
  hasReq.set_platform(pb::MacOS);
  // 86 doubles to 172 under zigzag, while the platform, an enum, keeps its own number 2.
  EXPECT_EQ(decodeRaw(hasReq), "1 {\n  2: 2\n  3: 172\n}\n2: 2\n");

  pb::HasUpdateResponse hasResp;
  hasResp.set_has_update(true);
  *hasResp.mutable_last_version() = V(0, 1, 87);
  hasResp.set_last_sha256("S");
  EXPECT_EQ(decodeRaw(hasResp), "1: 1\n2 {\n  2: 2\n  3: 174\n}\n3: \"S\"\n");

  pb::GetUpdateRequest getReq;
  *getReq.mutable_from() = V(0, 1, 86);
  *getReq.mutable_to() = V(0, 1, 87);
  getReq.set_sha256("S");
  getReq.set_platform(pb::Linux);
  EXPECT_EQ(decodeRaw(getReq),
            "1 {\n  2: 2\n  3: 172\n}\n2 {\n  2: 2\n  3: 174\n}\n3: \"S\"\n4: 1\n");

  pb::ListPlayersResponse players;
  players.set_online(true);
  players.add_players("Alex");
  players.add_players("Steve");
  // Each name is a record of its own under field 2, in the order added.
  EXPECT_EQ(decodeRaw(players), "1: 1\n2: \"Alex\"\n2: \"Steve\"\n");

  pb::FileData data;
  data.set_buff("xyz");
  EXPECT_EQ(decodeRaw(data), "1: \"xyz\"\n");
  pb::ModpackID id;
  id.set_id("m");
  EXPECT_EQ(decodeRaw(id), "1: \"m\"\n");
}

TEST(WireFormat, ProtocDecodesOurMessagesByName) {
  pb::ModpackMeta meta;
  meta.set_launcher(pb::ModpackMeta::Forge);
  *meta.mutable_minecraft_version() = V(1, -20, 1);
  // With the schema, protoc undoes the zigzag and prints -20 itself. Fields that were never set do
  // not appear.
  EXPECT_EQ(decode(meta),
            "launcher: Forge\nminecraft_version {\n  major: 1\n  minor: -20\n  patch: 1\n}\n");

  pb::FileMeta file;
  file.mutable_file()->set_uri("mods/x.jar");
  file.set_kind(pb::FileMeta::Config);
  EXPECT_EQ(decode(file), "file {\n  uri: \"mods/x.jar\"\n}\nkind: Config\n");
}

TEST(WireFormat, WeDecodeWhatProtocEncodes) {
  pb::Manifest manifest;
  // The doubled backslashes leave octal escapes in the text, which protoc turns into the bytes 1
  // to 20. The size, 4000000000, lies above 2147483647, so it survives only in an unsigned or
  // wider field.
  ASSERT_TRUE(manifest.ParseFromString(
      encode("pb.Manifest",
             "modpack { modpack { id: \"m\" } launcher: Fabric modpack_version { major: -7 } "
             "hidden: true } files { file { modpack: \"m\" uri: \"mods/a.jar\" "
             "sha1: \"\\001\\002\\003\\004\\005\\006\\007\\010\\011\\012\\013\\014\\015\\016\\017"
             "\\020\\021\\022\\023\\024\" size: 4000000000 } kind: Mod } "
             "files { file { uri: \"x\" } kind: Misc }")));
  EXPECT_EQ(manifest.modpack().modpack().id(), "m");
  EXPECT_EQ(manifest.modpack().launcher(), pb::ModpackMeta::Fabric);
  EXPECT_EQ(manifest.modpack().modpack_version().major(), -7);
  // The text never mentions this submessage, and absence must stay distinct from a version of
  // 0.0.0.
  EXPECT_FALSE(manifest.modpack().has_minecraft_version());
  EXPECT_TRUE(manifest.modpack().hidden());
  ASSERT_EQ(manifest.files_size(), 2);
  EXPECT_EQ(manifest.files(0).file().size(), 4000000000u);
  EXPECT_EQ(manifest.files(0).file().sha1().size(), 20u);
  // The last escape, octal 024, is 20, or 0x14.
  EXPECT_EQ(manifest.files(0).file().sha1()[19], '\x14');
  EXPECT_EQ(manifest.files(0).kind(), pb::FileMeta::Mod);
  EXPECT_EQ(manifest.files(1).kind(), pb::FileMeta::Misc);

  pb::HasUpdateResponse resp;
  ASSERT_TRUE(resp.ParseFromString(
      encode("pb.HasUpdateResponse",
             "has_update: true last_version { major: 0 minor: 1 patch: 87 } last_sha256: \"S\"")));
  EXPECT_TRUE(resp.has_update());
  EXPECT_EQ(resp.last_version().patch(), 87);
  EXPECT_EQ(resp.last_sha256(), "S");
}

// Runs no protoc: it reads the descriptors built into the generated code, so it catches changes
// that leave the encoded bytes the same.
TEST(WireFormat, SchemaRecordsTheJsonNamesAndFileName) {
  const auto* file = pb::ModpackMeta::descriptor()->file();
  // This is the name the generated code is registered under, not the plain tsync.proto that the
  // helpers above hand to protoc.
  EXPECT_EQ(file->name(), "zuvarirevozad/pkg/tsync/pb/tsync.proto");
  EXPECT_EQ(file->package(), "pb");
  const auto* meta = pb::ModpackMeta::descriptor();
  EXPECT_EQ(meta->FindFieldByName("modpack_version")->json_name(), "modpackVersion");
  EXPECT_EQ(meta->FindFieldByName("minecraft_version")->json_name(), "minecraftVersion");
  EXPECT_EQ(meta->FindFieldByName("loader_version")->json_name(), "loaderVersion");
  const auto* resp = pb::HasUpdateResponse::descriptor();
  EXPECT_EQ(resp->FindFieldByName("has_update")->json_name(), "hasUpdate");
  EXPECT_EQ(resp->FindFieldByName("last_version")->json_name(), "lastVersion");
  EXPECT_EQ(resp->FindFieldByName("last_sha256")->json_name(), "lastSha256");

  const auto* service = file->FindServiceByName("TSync");
  // Fatal, because the loop below dereferences the pointer.
  ASSERT_NE(service, nullptr);
  std::vector<std::string> methods;
  for (int i = 0; i < service->method_count(); ++i) {
    const auto* m = service->method(i);
    // Builds the path gRPC puts on the wire, /package.Service/Method, plus a suffix for each
    // streaming direction. Renaming a method, changing its streaming or reordering the
    // declarations all break the comparison.
    methods.push_back("/" + service->full_name() + "/" + m->name() +
                      (m->server_streaming() ? " stream" : "") +
                      (m->client_streaming() ? " client-stream" : ""));
  }
  EXPECT_EQ(methods,
            (std::vector<std::string>{"/pb.TSync/ListModpacks", "/pb.TSync/GetManifest",
                                      "/pb.TSync/DownloadFile stream", "/pb.TSync/HasUpdate",
                                      "/pb.TSync/GetUpdate stream", "/pb.TSync/ListPlayers"}));
}

}  // namespace
}  // namespace orvane::sync
