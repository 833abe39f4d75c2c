-- Run by run-in-ardour.sh through ardour7-lua: opens (MODE=create: creates,
-- with a MIDI track holding the LV2 plug-in, then sets its octave to -2 and
-- saves) the session in SESSION_DIR and prints what Ardour shows of the
-- plug-in, fields separated by "|": its audio inputs, outputs and latency,
-- and each setting's value, the name of the choice Ardour shows for it and
-- all its choices.
AudioEngine:set_backend ("None (Dummy)", "", "")
local create = os.getenv ("MODE") == "create"
local session = create and create_session (os.getenv ("SESSION_DIR"), "s", 48000)
                       or load_session (os.getenv ("SESSION_DIR"), "s")
assert (session, "no session")

local processor
if create then
  local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
  local track = Session:new_midi_track (midi, midi, false, ARDOUR.PluginInfo (), nil, nil, 1, "bass",
                                        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  processor = ARDOUR.LuaAPI.new_plugin (Session, "urn:fondline:midi-fx", ARDOUR.PluginType.LV2, "")
  assert (not processor:isnil (), "the plug-in is not found")
  track:add_processor_by_index (processor, 0, nil, true)
else
  processor = Session:route_by_name ("bass"):nth_plugin (0)
end

local insert = processor:to_insert ()
local plugin = insert:plugin (0)
print (table.concat ({ "PLUGIN", insert:natural_input_streams ():n_audio (),
                       insert:natural_output_streams ():n_audio (), processor:signal_latency () }, "|"))

local function settings (tag)
  for i = 0, plugin:parameter_count () - 1 do
    local port, ok = plugin:nth_parameter (i, true)
    if ok[2] and plugin:parameter_is_input (port) and plugin:parameter_is_control (port) then
      local _, descriptor = plugin:get_parameter_descriptor (port, ARDOUR.ParameterDescriptor ())
      local value = ARDOUR.LuaAPI.get_processor_param (processor, i, true)
      local shown, names = "", {}
      for name, point in pairs (ARDOUR.LuaAPI.desc_scale_points (descriptor[2])) do
        names[#names + 1] = name
        if point == value then shown = name end
      end
      table.sort (names)
      print (table.concat ({ tag, plugin:parameter_label (port), tostring (value), shown,
                             table.concat (names, ",") }, "|"))
      if create and plugin:parameter_label (port) == "octave" then
        ARDOUR.LuaAPI.set_processor_param (processor, i, -2)
      end
    end
  end
end

settings (create and "NEW" or "REOPENED")
if create then
  Session:save_state ("", false, false, false, false, false)
end
close_session ()
