package net.minecraft.client.main;

import java.awt.BorderLayout;
import java.awt.Font;
import java.awt.GridLayout;
import java.awt.GraphicsEnvironment;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import javax.swing.BorderFactory;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.SwingUtilities;

/**
 * The demo world's game: reports the arguments, environment, mods, module
 * path and main class it was started with (on standard output and as
 * orvane-demo-report.json in the game folder), and when a display exists
 * shows a small window with the player's name and the mods for a few
 * seconds before it ends. A file orvane-demo-exit-status in the game folder
 * makes it end at once with the status the file holds, as a game that
 * crashes on start.
 */
public final class Main {
  public static void main(String[] args) throws Exception {
    Map<String, String> options = new TreeMap<>();
    for (int i = 0; i + 1 < args.length; i++) {
      if (args[i].startsWith("--")) options.put(args[i].substring(2), args[i + 1]);
    }
    Path gameDir = Paths.get(options.getOrDefault("gameDir", "."));
    List<String> mods = new ArrayList<>();
    File[] files = gameDir.resolve("mods").toFile().listFiles();
    if (files != null) {
      for (File f : files) mods.add(f.getName());
      mods.sort(null);
    }

    String server = joinedServer(options);

    StringBuilder json = new StringBuilder("{\n  \"args\": [");
    for (int i = 0; i < args.length; i++) json.append(i == 0 ? "" : ", ").append(quote(args[i]));
    // The whole command line, Java's options included (Linux names it in /proc).
    json.append("],\n  \"commandLine\": [");
    String[] command = commandLine();
    for (int i = 0; i < command.length; i++) json.append(i == 0 ? "" : ", ").append(quote(command[i]));
    json.append("],\n  \"env\": {");
    boolean first = true;
    for (Map.Entry<String, String> e : new TreeMap<>(System.getenv()).entrySet()) {
      json.append(first ? "" : ", ").append(quote(e.getKey())).append(": ").append(quote(e.getValue()));
      first = false;
    }
    json.append("},\n  \"mods\": [");
    for (int i = 0; i < mods.size(); i++) json.append(i == 0 ? "" : ", ").append(quote(mods.get(i)));
    json.append("],\n  \"mainClass\": ").append(quote(System.getProperty("orvane.demo.entry", Main.class.getName())));
    // The module path a loader's bootstrap was started with, and the jar the
    // game's classes came from (a loader's patched jar, not the vanilla one).
    json.append(",\n  \"modulePath\": [");
    String[] modules = System.getProperty("jdk.module.path", "").split(File.pathSeparator);
    first = true;
    for (String m : modules) {
      if (m.isEmpty()) continue;
      json.append(first ? "" : ", ").append(quote(m));
      first = false;
    }
    json.append("],\n  \"gameJar\": ").append(quote(gameJar()));
    json.append(",\n  \"javaHome\": ").append(quote(System.getProperty("java.home")));
    json.append(",\n  \"server\": ").append(server == null ? "null" : quote(server));
    json.append("\n}\n");

    System.out.println("[demo game] player " + options.getOrDefault("username", "?") + ", version "
        + options.getOrDefault("version", "?") + ", " + mods.size() + " mods");
    System.out.println("[demo game] " + (server == null ? "no server to join" : "joining server " + server));
    System.out.print(json);
    try {
      Files.write(gameDir.resolve("orvane-demo-report.json"), json.toString().getBytes(StandardCharsets.UTF_8));
    } catch (IOException e) {
      System.err.println("[demo game] cannot write the report: " + e.getMessage());
    }

    Path exitStatus = gameDir.resolve("orvane-demo-exit-status");
    if (Files.isRegularFile(exitStatus)) {
      int status = Integer.parseInt(Files.readString(exitStatus).trim());
      System.err.println("[demo game] ending with status " + status + " as asked");
      System.exit(status);
    }

    if (GraphicsEnvironment.isHeadless()) return;
    try {
      showWindow(options, mods);
    } catch (Throwable e) {
      // A runtime without the desktop libraries still plays the game headless.
      System.err.println("[demo game] no window: " + e);
    }
  }

  private static String gameJar() {
    try {
      return Paths.get(Main.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    } catch (Exception e) {
      return "";
    }
  }

  private static String[] commandLine() {
    try {
      String all = new String(Files.readAllBytes(Paths.get("/proc/self/cmdline")), StandardCharsets.UTF_8);
      return all.isEmpty() ? new String[0] : all.split("\0");
    } catch (IOException e) {
      return new String[0];
    }
  }

  // How long the window stays before the game ends by itself.
  private static final long WINDOW_SECONDS = 4;

  private static void showWindow(Map<String, String> options, List<String> mods) throws Exception {
    CountDownLatch closed = new CountDownLatch(1);
    SwingUtilities.invokeAndWait(() -> {
      JFrame frame = new JFrame("Orvane demo game");
      JPanel header = new JPanel(new GridLayout(0, 1));
      header.setBorder(BorderFactory.createEmptyBorder(12, 12, 8, 12));
      JLabel title = new JLabel("Playing as " + options.getOrDefault("username", "?"));
      title.setFont(title.getFont().deriveFont(Font.BOLD, 20f));
      header.add(title);
      header.add(new JLabel("Version " + options.getOrDefault("version", "?") + ", "
          + (mods.size() == 1 ? "1 mod" : mods.size() + " mods") + " loaded"));
      JTextArea list = new JTextArea(mods.isEmpty() ? "(no mods)" : String.join("\n", mods));
      list.setEditable(false);
      list.setBorder(BorderFactory.createEmptyBorder(6, 8, 6, 8));
      frame.add(header, BorderLayout.NORTH);
      frame.add(new JScrollPane(list), BorderLayout.CENTER);
      frame.setSize(480, 320);
      frame.setLocationRelativeTo(null);
      frame.setDefaultCloseOperation(JFrame.DISPOSE_ON_CLOSE);
      frame.addWindowListener(new java.awt.event.WindowAdapter() {
        @Override
        public void windowClosed(java.awt.event.WindowEvent e) {
          closed.countDown();
        }
      });
      // Above the launcher's window, which stays open while the game runs.
      frame.setAlwaysOnTop(true);
      frame.setVisible(true);
      frame.toFront();
    });
    // Closed by the player or after a few seconds; either way the run ends well.
    closed.await(WINDOW_SECONDS, TimeUnit.SECONDS);
    System.exit(0);
  }

  // The server the launcher asked the game to join: quick play on newer
  // versions, --server and --port on older ones; null when none.
  private static String joinedServer(Map<String, String> options) {
    if (options.containsKey("quickPlayMultiplayer")) return options.get("quickPlayMultiplayer");
    if (options.containsKey("server")) {
      return options.get("server") + ":" + options.getOrDefault("port", "25565");
    }
    return null;
  }

  private static String quote(String s) {
    StringBuilder out = new StringBuilder("\"");
    for (char c : s.toCharArray()) {
      if (c == '"' || c == '\\') out.append('\\').append(c);
      else if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
      else out.append(c);
    }
    return out.append('"').toString();
  }
}
