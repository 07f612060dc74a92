package orvane.standin;

import java.nio.file.Path;
import java.util.Map;
import java.util.TreeMap;

/**
 * The demo installers' first processor: splits the game's client jar into
 * its classes (--slim) and everything else (--extra).
 */
public final class JarSplitter {
  private static final String TOOL = "jarsplitter";

  public static void main(String[] args) {
    Map<String, String> options = Processor.options(TOOL, args);
    Map<String, byte[]> input = Processor.readJar(TOOL, Path.of(Processor.required(TOOL, options, "input")));
    Map<String, byte[]> slim = new TreeMap<>();
    Map<String, byte[]> extra = new TreeMap<>();
    for (Map.Entry<String, byte[]> e : input.entrySet()) {
      (e.getKey().endsWith(".class") ? slim : extra).put(e.getKey(), e.getValue());
    }
    if (slim.isEmpty()) throw Processor.fail(TOOL, "the input holds no classes: it is not the game's client jar");
    Processor.writeJar(TOOL, Path.of(Processor.required(TOOL, options, "slim")), slim);
    Processor.writeJar(TOOL, Path.of(Processor.required(TOOL, options, "extra")), extra);
  }
}
