package net.minecraft.launchwrapper;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/** Stands in for launchwrapper: writes what it was started with into the game folder. */
public final class Launch {
  public static void main(String[] args) throws Exception {
    String report = "class path: " + System.getProperty("java.class.path") + "\n"
        + "arguments: " + String.join(" ", args) + "\n";
    Files.write(Path.of("launchwrapper.txt"), report.getBytes(StandardCharsets.UTF_8));
  }
}
