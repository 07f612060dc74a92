package orvane.standin;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import java.util.TreeMap;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The demo installers' patching processor: the clean game classes (--clean)
 * with the patch archive's files added, and the side and game version it was
 * run for, written to --output. The patches come from a file (--apply) or
 * from an entry of the installer itself (--installer with --patch).
 */
public final class BinaryPatcher {
  private static final String TOOL = "binarypatcher";

  public static void main(String[] args) throws IOException {
    Map<String, String> options = Processor.options(TOOL, args);
    String side = Processor.required(TOOL, options, "side");
    if (!side.equals("client")) throw Processor.fail(TOOL, "the demo installer patches the client only, not " + side);
    String minecraft = Processor.required(TOOL, options, "minecraft");
    Processor.existingFolder(TOOL, options, "root");
    Processor.existingFolder(TOOL, options, "libraries");

    Map<String, byte[]> out = new TreeMap<>(Processor.readJar(TOOL, Path.of(Processor.required(TOOL, options, "clean"))));
    out.putAll(patches(options));
    String stamp = "minecraft=" + minecraft + "\nside=" + side + "\n";
    out.put("orvane-demo/patched.properties", stamp.getBytes(StandardCharsets.UTF_8));
    Processor.writeJar(TOOL, Path.of(Processor.required(TOOL, options, "output")), out);
  }

  private static Map<String, byte[]> patches(Map<String, String> options) throws IOException {
    if (options.containsKey("apply")) return Processor.readJar(TOOL, Path.of(options.get("apply")));
    String installer = Processor.required(TOOL, options, "installer");
    String name = Processor.required(TOOL, options, "patch");
    if (!Files.isRegularFile(Path.of(installer))) throw Processor.fail(TOOL, "no installer at " + installer);
    try (ZipFile zip = new ZipFile(installer)) {
      ZipEntry entry = zip.getEntry(name);
      if (entry == null) throw Processor.fail(TOOL, installer + " holds no " + name);
      try (InputStream in = zip.getInputStream(entry)) {
        return Processor.readJar(new ByteArrayInputStream(in.readAllBytes()));
      }
    }
  }
}
