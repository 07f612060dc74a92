package cpw.mods.bootstraplauncher;

import java.io.File;
import java.io.IOException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipFile;

/**
 * The demo world's Forge and NeoForge loader: it checks what the launcher
 * set up the way the real loaders would stop on it, then starts the game
 * from the jar the installer's processors patched. It needs the library
 * folder (-DlibraryDirectory), the ignore list (-DignoreList) that keeps
 * the vanilla client jar out, every module path entry in place, one version
 * of each library on the class path, the launch target and the loader's
 * runtime jars, which only the install profile names.
 */
public final class BootstrapLauncher {
  private static final String TAG = "[demo bootstrap] ";

  public static void main(String[] args) throws Exception {
    Map<String, String> options = new HashMap<>();
    for (int i = 0; i + 1 < args.length; i++) {
      if (args[i].startsWith("--")) options.put(args[i].substring(2), args[i + 1]);
    }
    Path libraries = Path.of(property("libraryDirectory"));
    List<String> ignore = List.of(property("ignoreList").split(","));

    for (String entry : split(System.getProperty("jdk.module.path", ""))) {
      if (!Files.exists(Path.of(entry))) stop("the module path names " + entry + ", which does not exist");
    }
    checkClassPath(libraries, ignore);

    String target = options.get("launchTarget");
    if (!"forgeclient".equals(target)) stop("no client launch target (--launchTarget " + target + ")");
    String mc = required(options, "fml.mcVersion");
    List<Path> game = new ArrayList<>();
    List<Path> runtime = new ArrayList<>();
    if (options.containsKey("fml.neoForgeVersion")) {
      String v = options.get("fml.neoForgeVersion");
      Path dir = libraries.resolve("net/neoforged/neoforge/" + v);
      game.add(dir.resolve("neoforge-" + v + "-client.jar"));
      runtime.add(dir.resolve("neoforge-" + v + "-universal.jar"));
    } else {
      String v = mc + "-" + required(options, "fml.forgeVersion");
      String mcp = mc + "-" + required(options, "fml.mcpVersion");
      Path dir = libraries.resolve("net/minecraftforge/forge/" + v);
      game.add(dir.resolve("forge-" + v + "-client.jar"));
      game.add(libraries.resolve("net/minecraft/client/" + mcp + "/client-" + mcp + "-extra.jar"));
      runtime.add(dir.resolve("forge-" + v + "-universal.jar"));
      for (String name : new String[] {"fmlcore", "javafmllanguage", "lowcodelanguage", "mclanguage"}) {
        runtime.add(libraries.resolve("net/minecraftforge/" + name + "/" + v + "/" + name + "-" + v + ".jar"));
      }
    }
    for (Path jar : game) if (!Files.isRegularFile(jar)) stop("the installer's processors did not make " + jar);
    for (Path jar : runtime) if (!Files.isRegularFile(jar)) stop("the loader's library " + jar + " is missing");

    System.out.println(TAG + "starting the game through " + target);
    System.setProperty("orvane.demo.entry", BootstrapLauncher.class.getName());
    URL[] urls = new URL[game.size()];
    for (int i = 0; i < urls.length; i++) urls[i] = game.get(i).toUri().toURL();
    // Not the class path's loader: the game must come from the patched jar.
    ClassLoader loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader());
    Method main = Class.forName("net.minecraft.client.main.Main", true, loader).getMethod("main", String[].class);
    main.invoke(null, (Object) args);
  }

  // The real loader puts every class path jar the ignore list does not name
  // into its module layer: a second copy of the game or of a library there
  // stops it.
  private static void checkClassPath(Path libraries, List<String> ignore) throws IOException {
    Map<Path, Path> versions = new HashMap<>();
    for (String entry : split(System.getProperty("java.class.path", ""))) {
      Path jar = Path.of(entry);
      String name = jar.getFileName().toString();
      if (ignore.stream().anyMatch(prefix -> !prefix.isEmpty() && name.startsWith(prefix))) continue;
      if (Files.isRegularFile(jar)) {
        try (ZipFile zip = new ZipFile(jar.toFile())) {
          if (zip.getEntry("net/minecraft/client/main/Main.class") != null) {
            stop("the game jar " + name + " is on the class path and matches no entry of -DignoreList");
          }
        }
      }
      Path abs = jar.toAbsolutePath().normalize();
      if (!abs.startsWith(libraries.toAbsolutePath().normalize()) || abs.getParent() == null) continue;
      Path version = abs.getParent();
      Path artifact = version.getParent();
      Path seen = versions.putIfAbsent(artifact, version);
      if (seen != null && !seen.equals(version)) {
        stop("two versions of " + artifact.getFileName() + " on the class path: " + seen.getFileName() + " and "
            + version.getFileName());
      }
    }
  }

  private static List<String> split(String path) {
    List<String> out = new ArrayList<>();
    for (String part : path.split(File.pathSeparator)) if (!part.isEmpty()) out.add(part);
    return out;
  }

  private static String property(String name) {
    String value = System.getProperty(name);
    if (value == null || value.isEmpty()) stop("-D" + name + " is not set");
    return value;
  }

  private static String required(Map<String, String> options, String name) {
    String value = options.get(name);
    if (value == null) stop("--" + name + " is missing");
    return value;
  }

  private static void stop(String why) {
    System.err.println(TAG + why);
    System.exit(1);
  }
}
