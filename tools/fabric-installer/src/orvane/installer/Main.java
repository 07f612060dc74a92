package orvane.installer;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.SocketException;
import java.net.URL;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.security.MessageDigest;
import java.util.List;
import java.util.Map;

/**
 * Installs a Fabric loader profile into a game folder the way the launcher
 * expects: {@code client -dir <root> -mcversion <game> -loader <loader>}
 * writes versions/<id>/<id>.json as the Fabric metadata host serves it and
 * puts every library of the profile under libraries/. The metadata host is
 * the Fabric project's unless the system property orvane.fabric.meta names
 * another. Exits with 0 only when everything is in place.
 */
public final class Main {
  private static final String DEFAULT_META = "https://meta.fabricmc.net";
  private static final String DEFAULT_MAVEN = "https://maven.fabricmc.net/";
  private static final int TIMEOUT_MS = 15_000;

  public static void main(String[] args) {
    try {
      run(args);
    } catch (UsageException e) {
      System.err.println(e.getMessage());
      System.err.println("usage: client -dir <game folder> -mcversion <game version> -loader <loader version>");
      System.exit(2);
    } catch (Exception e) {
      System.err.println("fabric installer failed: " + e.getMessage());
      System.exit(1);
    }
  }

  static final class UsageException extends Exception {
    UsageException(String message) {
      super(message);
    }
  }

  private static void run(String[] args) throws Exception {
    if (args.length == 0 || !args[0].equals("client")) throw new UsageException("only the client command is supported");
    String dir = null, game = null, loader = null;
    for (int i = 1; i < args.length; i++) {
      String a = args[i];
      if (a.equals("-noprofile") || a.equals("-snapshot")) continue;
      if (i + 1 >= args.length) throw new UsageException("missing value for " + a);
      String v = args[++i];
      switch (a) {
        case "-dir": dir = v; break;
        case "-mcversion": game = v; break;
        case "-loader": loader = v; break;
        case "-launcher": break;
        default: throw new UsageException("unknown option " + a);
      }
    }
    if (dir == null || game == null || loader == null) throw new UsageException("-dir, -mcversion and -loader are required");

    Path root = Paths.get(dir).toAbsolutePath().normalize();
    if (!Files.isRegularFile(root.resolve("launcher_profiles.json"))) {
      throw new IOException("no launcher_profiles.json in " + root + ": not a launcher's game folder");
    }

    String meta = System.getProperty("orvane.fabric.meta", DEFAULT_META);
    while (meta.endsWith("/")) meta = meta.substring(0, meta.length() - 1);
    String profileUrl = meta + "/v2/versions/loader/" + encode(game) + "/" + encode(loader) + "/profile/json";
    System.out.println("Fetching " + profileUrl);
    byte[] profileBytes = get(profileUrl);
    Object parsed = Json.parse(new String(profileBytes, StandardCharsets.UTF_8));
    if (!(parsed instanceof Map)) throw new IOException("the loader profile is not a JSON object");
    Map<?, ?> profile = (Map<?, ?>) parsed;
    String id = text(profile, "id");
    if (id == null || !isPlainName(id)) throw new IOException("the loader profile has no usable id: " + id);

    Object libraries = profile.get("libraries");
    if (libraries != null) {
      if (!(libraries instanceof List)) throw new IOException("libraries is not a list");
      for (Object entry : (List<?>) libraries) {
        if (!(entry instanceof Map)) throw new IOException("a library is not an object");
        installLibrary(root, (Map<?, ?>) entry);
      }
    }

    // The profile goes last: once it is there, everything it names is too.
    Path profilePath = root.resolve("versions").resolve(id).resolve(id + ".json");
    writeAtomically(profilePath, profileBytes);
    System.out.println("Installed " + id + " into " + root);
  }

  private static void installLibrary(Path root, Map<?, ?> library) throws Exception {
    String name = text(library, "name");
    if (name == null) throw new IOException("a library has no name");
    String base = text(library, "url");
    if (base == null || base.isEmpty()) base = DEFAULT_MAVEN;
    if (!base.endsWith("/")) base += "/";
    String rel = mavenPath(name);
    Path target = root.resolve("libraries").resolve(rel).normalize();
    if (!target.startsWith(root.resolve("libraries"))) throw new IOException("library path outside the game folder: " + name);
    String sha1 = text(library, "sha1");
    if (Files.isRegularFile(target) && (sha1 == null || sha1.equalsIgnoreCase(sha1Hex(Files.readAllBytes(target))))) {
      return;
    }
    System.out.println("Downloading " + base + rel);
    byte[] bytes = get(base + rel);
    if (sha1 != null && !sha1.equalsIgnoreCase(sha1Hex(bytes))) throw new IOException(name + " has a wrong SHA-1");
    writeAtomically(target, bytes);
  }

  // group:artifact:version[:classifier] -> group/as/path/artifact/version/artifact-version[-classifier].jar
  static String mavenPath(String name) throws IOException {
    String[] parts = name.split(":");
    if (parts.length < 3 || parts.length > 4) throw new IOException("not Maven coordinates: " + name);
    for (String part : parts) {
      if (part.isEmpty() || !isPlainName(part)) throw new IOException("not Maven coordinates: " + name);
    }
    String file = parts[1] + "-" + parts[2] + (parts.length == 4 ? "-" + parts[3] : "") + ".jar";
    return parts[0].replace('.', '/') + "/" + parts[1] + "/" + parts[2] + "/" + file;
  }

  private static boolean isPlainName(String s) {
    return !s.isEmpty() && !s.equals(".") && !s.equals("..") && s.indexOf('/') < 0 && s.indexOf('\\') < 0 && s.indexOf(':') < 0;
  }

  private static String text(Map<?, ?> map, String key) {
    Object v = map.get(key);
    return v instanceof String ? (String) v : null;
  }

  private static String encode(String s) throws IOException {
    return URLEncoder.encode(s, "UTF-8").replace("+", "%20");
  }

  // A busy server may drop a connection before it answers ("Unexpected end of
  // file from server"): that is tried again; an answer, even a refusal, is not.
  private static byte[] get(String address) throws IOException {
    for (int attempt = 1; ; attempt++) {
      try {
        return getOnce(address);
      } catch (SocketException e) {
        if (attempt == 3) throw e;
        System.out.println("Retrying " + address + ": " + e.getMessage());
      }
    }
  }

  private static byte[] getOnce(String address) throws IOException {
    HttpURLConnection c = (HttpURLConnection) new URL(address).openConnection();
    c.setConnectTimeout(TIMEOUT_MS);
    c.setReadTimeout(TIMEOUT_MS);
    c.setInstanceFollowRedirects(true);
    try {
      int status = c.getResponseCode();
      if (status != 200) throw new IOException(address + ": response code is " + status);
      try (InputStream in = c.getInputStream()) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[1 << 16];
        for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
        return out.toByteArray();
      }
    } finally {
      c.disconnect();
    }
  }

  private static String sha1Hex(byte[] bytes) throws Exception {
    StringBuilder hex = new StringBuilder();
    for (byte b : MessageDigest.getInstance("SHA-1").digest(bytes)) hex.append(String.format("%02x", b));
    return hex.toString();
  }

  private static void writeAtomically(Path target, byte[] bytes) throws IOException {
    Files.createDirectories(target.getParent());
    Path temp = Files.createTempFile(target.getParent(), "." + target.getFileName(), ".tmp");
    try {
      Files.write(temp, bytes);
      Files.move(temp, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    } finally {
      Files.deleteIfExists(temp);
    }
  }
}
