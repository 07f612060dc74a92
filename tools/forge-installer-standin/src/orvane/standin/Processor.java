package orvane.standin;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.LocalDateTime;
import java.util.Map;
import java.util.TreeMap;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipInputStream;
import java.util.zip.ZipOutputStream;

/**
 * What the demo installers' processors share: their options, and jars read
 * and written so that the same entries always give the same bytes (sorted,
 * stored, one fixed local time), as the install profile's output digests
 * are worked out when the demo world is built.
 */
public final class Processor {
  private static final LocalDateTime FIXED_TIME = LocalDateTime.of(2023, 6, 12, 0, 0);

  private Processor() {}

  /** Ends the processor with status 1 and the message on standard error. */
  public static RuntimeException fail(String tool, String message) {
    System.err.println(tool + ": " + message);
    System.exit(1);
    return new IllegalStateException(message);
  }

  /**
   * {@code --name value} pairs. An argument the launcher left unfilled (a
   * {@code {NAME}} or an {@code [artifact]}) ends the processor: it would
   * otherwise read or write a file of that name.
   */
  public static Map<String, String> options(String tool, String[] args) {
    Map<String, String> options = new TreeMap<>();
    for (int i = 0; i < args.length; i++) {
      String a = args[i];
      if ((a.contains("{") && a.contains("}")) || (a.startsWith("[") && a.endsWith("]"))) {
        throw fail(tool, "argument " + (i + 1) + " was not filled in: " + a);
      }
    }
    for (int i = 0; i < args.length; i += 2) {
      if (!args[i].startsWith("--") || i + 1 >= args.length) throw fail(tool, "unexpected argument " + args[i]);
      options.put(args[i].substring(2), args[i + 1]);
    }
    System.out.println(tool + ": " + options);
    return options;
  }

  public static String required(String tool, Map<String, String> options, String name) {
    String value = options.get(name);
    if (value == null || value.isEmpty()) throw fail(tool, "--" + name + " is required");
    return value;
  }

  /** A folder the launcher names that must already be there. */
  public static void existingFolder(String tool, Map<String, String> options, String name) {
    String value = options.get(name);
    if (value != null && !Files.isDirectory(Path.of(value))) throw fail(tool, "--" + name + " " + value + " is not a folder");
  }

  /** The files of a jar by name, sorted. */
  public static Map<String, byte[]> readJar(String tool, Path jar) {
    try (InputStream in = Files.newInputStream(jar)) {
      return readJar(in);
    } catch (IOException e) {
      throw fail(tool, "cannot read " + jar + ": " + e.getMessage());
    }
  }

  public static Map<String, byte[]> readJar(InputStream in) throws IOException {
    Map<String, byte[]> entries = new TreeMap<>();
    ZipInputStream zip = new ZipInputStream(in);
    for (ZipEntry e; (e = zip.getNextEntry()) != null; ) {
      if (e.isDirectory()) continue;
      ByteArrayOutputStream bytes = new ByteArrayOutputStream();
      zip.transferTo(bytes);
      entries.put(e.getName(), bytes.toByteArray());
    }
    return entries;
  }

  public static void writeJar(String tool, Path out, Map<String, byte[]> entries) {
    try {
      if (out.getParent() != null) Files.createDirectories(out.getParent());
      try (ZipOutputStream zip = new ZipOutputStream(Files.newOutputStream(out))) {
        zip.setMethod(ZipOutputStream.STORED);
        for (Map.Entry<String, byte[]> e : new TreeMap<>(entries).entrySet()) {
          ZipEntry entry = new ZipEntry(e.getKey());
          CRC32 crc = new CRC32();
          crc.update(e.getValue());
          entry.setSize(e.getValue().length);
          entry.setCompressedSize(e.getValue().length);
          entry.setCrc(crc.getValue());
          entry.setTimeLocal(FIXED_TIME);
          zip.putNextEntry(entry);
          zip.write(e.getValue());
          zip.closeEntry();
        }
      }
      System.out.println(tool + ": wrote " + out);
    } catch (IOException e) {
      throw fail(tool, "cannot write " + out + ": " + e.getMessage());
    }
  }
}
